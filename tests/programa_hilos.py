#!/usr/bin/env python3
"""The thread build's program run for a while as a user runs it, under a private
X server, driving what its threads share: two receivers at 10 Hz on
pseudo-terminals, the first recording the live track from the start and the
second started and stopped by another program's requests (I|242) again and
again, both inside the maps shown, which are pictures and shapefiles of
points, lines and polygons (the receivers' places are named from these);
other programs' requests opening maps of different files (at most three open,
so each replaces one before), opening tracks and a route, closing every map
(I|302), every track (I|709, the live ones too, which the sources then make
anew, also right after each switch of the second source) and the routes
(I|806), adding a waypoint, the own mobile sent to it (Go to, I|227, the
waypoint chosen with the keys) and the waypoint then deleted (F|7 and N|),
the waypoint, track, route and maps lists open while other requests delete
what they list, a second start handing over a map while the waypoint list is
open, feeding a fix and asking for the mobiles; then the desktop's end
(SIGTERM). It passes when the program ends with exit code 0, ThreadSanitizer
reported nothing (in the second starts neither), every kind of request was
done at least once, every second start ended with 0, and the live tracks
were saved.

  programa_hilos.py PROGRAM CLIENT SAMPLE_MAP SCRATCH [SECONDS]

SECONDS (default 120) is the time the program is fed, a round of requests
every 1.5 s; the run takes about 30 s more to start and end."""
import functools
import glob
import os
import pty
import shutil
import signal
import subprocess
import sys
import time

# The middle of the sample map (57.56-57.83 N, 11.43-11.92 E): the fixes stay
# within 0.05 degrees of it, inside every variant of the map below.
LAT0, LON0 = 57.70, 11.67


def log(*args):
    print(*args, flush=True)


def nmea(cuerpo):
    suma = functools.reduce(lambda a, c: a ^ ord(c), cuerpo, 0)
    return "$%s*%02X" % (cuerpo, suma)


def rmc(t, k, lat, lon):
    hms = time.strftime("%H%M%S", time.gmtime(t)) + ".%d0" % (k % 10)
    fecha = time.strftime("%d%m%y", time.gmtime(t))
    la = "%02d%07.4f" % (int(lat), (lat - int(lat)) * 60)
    lo = "%03d%07.4f" % (int(lon), (lon - int(lon)) * 60)
    return nmea("GPRMC,%s,A,%s,N,%s,E,012.5,045.0,%s,,," % (hms, la, lo, fecha)), hms, la, lo


def ciclo(t, k, fuente):
    """RMC and GGA of second t/10 of a slow walk of source `fuente` near the map's middle."""
    lat = LAT0 + 0.01 * fuente + 0.02 * (k % 600) / 600.0
    lon = LON0 + 0.01 * ((k // 600) % 2) - 0.01 * fuente
    frase, hms, la, lo = rmc(t, k, lat, lon)
    return (frase + "\r\n" + nmea("GPGGA,%s,%s,N,%s,E,1,08,1.0,%.1f,M,47.0,M,," % (hms, la, lo, 40.0 + k % 100)) +
            "\r\n")


def escribe_mapas(origen, carpeta):
    """Three maps of the sample's picture, each its own file, the calibration of
    the second and third moved by a little (still around the fixes)."""
    os.makedirs(carpeta)
    base = os.path.dirname(origen)
    shutil.copy(os.path.join(base, "sample_relief.png"), carpeta)
    texto = open(origen, encoding="latin-1").read()
    rutas = []
    for nombre, dlat, dlon in (("norte", 0.0, 0.0), ("este", 0.0, 0.03), ("sur", -0.02, 0.0)):
        lineas = []
        for linea in texto.splitlines():
            if linea.startswith("P") and ",A," in linea:
                campos = linea.split(",")
                campos[3] = "%.8f" % (float(campos[3]) + dlon)
                campos[4] = "%.8f" % (float(campos[4]) + dlat)
                linea = ",".join(campos)
            lineas.append(linea)
        ruta = os.path.join(carpeta, nombre + ".imp")
        with open(ruta, "w", encoding="latin-1") as f:
            f.write("\r\n".join(lineas) + "\r\n")
        rutas.append(ruta)
    return rutas


def escribe_track(ruta, n, dlat):
    with open(ruta, "w") as f:
        f.write('<?xml version="1.0"?>\n<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">'
                "<trk><name>%s</name><trkseg>\n" % os.path.basename(ruta))
        for i in range(n):
            f.write('<trkpt lat="%.6f" lon="%.6f"><ele>%d</ele><time>2024-05-01T10:%02d:%02dZ</time></trkpt>\n' %
                    (LAT0 + dlat + 0.0002 * i, LON0 + 0.0003 * i, 100 + i, i // 60, i % 60))
        f.write("</trkseg></trk></gpx>\n")
    return ruta


def escribe_ruta(ruta):
    with open(ruta, "w") as f:
        f.write('<?xml version="1.0"?>\n<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">'
                "<rte><name>Ridge</name>\n")
        for i in range(5):
            f.write('<rtept lat="%.6f" lon="%.6f"><name>R%d</name></rtept>\n' % (LAT0 + 0.003 * i, LON0 - 0.002 * i, i))
        f.write("</rte></gpx>\n")
    return ruta


def escribe_capas(carpeta):
    """Three shapefiles in degrees (no projection file), written with shapelib's
    tools, over the fixes of both sources: named points, named lines across the
    walks and named polygons that hold them, so that the receivers' places are
    named from each kind."""
    correr = lambda *a: subprocess.run([str(x) for x in a], check=True, stdout=subprocess.DEVNULL)
    rutas = []
    oeste, este, sur, norte = LON0 - 0.02, LON0 + 0.02, LAT0 - 0.02, LAT0 + 0.04
    puntos = [(LON0 - 0.015 + 0.005 * i, LAT0 - 0.01 + 0.005 * j) for i in range(7) for j in range(9)]
    lineas = [[(oeste, LAT0 + 0.004 * i), (este, LAT0 + 0.004 * i + 0.002)] for i in range(8)]
    lineas += [[(LON0 - 0.01 + 0.005 * i, sur), (LON0 - 0.01 + 0.005 * i, norte)] for i in range(5)]
    # Clockwise outer rings, closed: three bands south to north over the walks.
    poligonos = [[(oeste, sur + 0.02 * i), (oeste, sur + 0.02 * (i + 1)), (este, sur + 0.02 * (i + 1)),
                  (este, sur + 0.02 * i), (oeste, sur + 0.02 * i)] for i in range(3)]
    for nombre, tipo, formas in (("puntos", "point", [[p] for p in puntos]), ("lineas", "arc", lineas),
                                 ("zonas", "polygon", poligonos)):
        base = os.path.join(carpeta, nombre)
        correr("shpcreate", base, tipo)
        correr("dbfcreate", base, "-s", "name", 20)
        for i, forma in enumerate(formas):
            correr("shpadd", base, *["%.6f" % c for punto in forma for c in punto])
            correr("dbfadd", base, "%s %d" % (nombre, i))
        rutas.append(base + ".shp")
    return rutas


def arranca_xvfb():
    lectura, escritura = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escritura), "-screen", "0", "800x700x24", "-nolisten", "tcp",
                             "-noreset"],
                            pass_fds=(escritura,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(escritura)
    numero = b""
    while not numero.endswith(b"\n"):
        c = os.read(lectura, 1)
        if not c:
            break
        numero += c
    os.close(lectura)
    return xvfb, (":" + numero.decode().strip()) if numero.strip() else None


def cola_propia():
    """Runs the rest in message queues of its own where the system grants it, so
    the program's requests never meet another program's run beside it (the
    other tests take turns on the user's queues)."""
    if os.environ.get("PROGRAMA_HILOS_COLAS") or shutil.which("unshare") is None:
        return
    os.environ["PROGRAMA_HILOS_COLAS"] = "1"
    if subprocess.run(["unshare", "--ipc", "true"], stderr=subprocess.DEVNULL).returncode == 0:
        os.execvp("unshare", ["unshare", "--ipc", sys.executable] + sys.argv)
    log("note: the user's message queues are shared with other runs")


def main():
    cola_propia()
    programa, cliente, mapa, raiz = sys.argv[1:5]
    segundos = float(sys.argv[5]) if len(sys.argv) > 5 else 120.0
    shutil.rmtree(raiz, ignore_errors=True)
    for carpeta in ("run", "home", "config", "user"):
        os.makedirs(os.path.join(raiz, carpeta))
    os.chmod(os.path.join(raiz, "run"), 0o700)
    mapas = escribe_mapas(mapa, os.path.join(raiz, "maps"))
    capas = escribe_capas(os.path.join(raiz, "maps"))
    tracks = [escribe_track(os.path.join(raiz, "paseo%d.gpx" % i), 200, 0.005 * i) for i in (1, 2)]
    ruta = escribe_ruta(os.path.join(raiz, "ruta.gpx"))

    xvfb, pantalla = arranca_xvfb()
    if pantalla is None:
        log("FAIL: Xvfb did not start")
        return 1

    # One pseudo-terminal a source; a source not reading (the second before its
    # start) must not stop the feed, so the writes never wait.
    terminales = [pty.openpty() for _ in range(2)]
    for maestro, _ in terminales:
        os.set_blocking(maestro, False)
    rutas_pty = [os.ttyname(esclavo) for _, esclavo in terminales]
    with open(os.path.join(raiz, "config", "settings.txt"), "w") as f:
        f.write("[Com]\nconfig0=1,0,0,4800,-2,-2,0,0.0,NMEA,1\nconfig1=1,1,0,4800,-2,-2,0,0.0,NMEA,1\n"
                "total_puertos=2\nActivateMovingMap_at_Start=1\nComm_Device_Patterns=%s\n"
                "[TiempoReal]\nCenterMode_MovingMap=3\nGravarTrack_MovingMap=1\n"
                "[Mapa]\nNum_Max_Mapas=3\n" % ";".join(rutas_pty))
    entorno = dict(os.environ)
    entorno.pop("XDG_CONFIG_HOME", None)
    entorno.pop("WAYLAND_DISPLAY", None)
    entorno.update({
        "DISPLAY": pantalla, "XDG_RUNTIME_DIR": os.path.join(raiz, "run"), "HOME": os.path.join(raiz, "user"),
        "TARVOLIN_HOME": os.path.join(raiz, "home"), "TARVOLIN_CONFIG_DIR": os.path.join(raiz, "config"),
        "SDL_AUDIODRIVER": "dummy",
        # Mesa's software rasteriser races between its own uninstrumented threads.
        "LP_NUM_THREADS": "0",
        # A crash unwinds by frame pointers: the default unwinder gives up (and
        # reports nothing) on a wild jump.
        "TSAN_OPTIONS": "halt_on_error=0:exitcode=66:second_deadlock_stack=1:fast_unwind_on_fatal=1",
    })
    salida = open(os.path.join(raiz, "salida.txt"), "w")
    salida_segundo = open(os.path.join(raiz, "segundo.txt"), "w")
    proceso = subprocess.Popen([programa], env=entorno, stdout=salida, stderr=subprocess.STDOUT)
    x = dict(entorno)
    hechos = {}  # request -> replies "A|" (done) or others, by kind
    try:
        # The language chooser of a first start, answered as a user would.
        ventana = None
        limite = time.time() + 120
        while ventana is None and time.time() < limite and proceso.poll() is None:
            r = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tarvolin$"], env=x,
                               capture_output=True, text=True)
            if r.returncode == 0 and r.stdout.strip():
                ventana = r.stdout.split()[0]
            else:
                time.sleep(0.5)
        if ventana is None:
            log("FAIL: no window")
            return 1
        time.sleep(5)
        subprocess.run(["xdotool", "key", "--window", ventana, "Return"], env=x)

        uid = os.geteuid()
        colas = ["/TarvoApiMsgQ_tx-%d" % uid, "/TarvoApiMsgQ_rx-%d" % uid]
        lon_w, lat_w = LON0 + 0.004, LAT0 + 0.004
        # A cycle of rounds opens, replaces and closes maps (pictures and the
        # shapefiles, at most three open, so each replaces one before) and
        # tracks while the sources record over the shapefiles; each closing of
        # the tracks makes the sources add theirs anew, and each start of the
        # second source (I|242 turns it on and off) makes its thread add its
        # track as the window updates its commands: Close all (I|709) comes
        # right after every switch of the second source and at other moments
        # while both record. Go to (I|227) opens the waypoint chooser, whose
        # first row (the one waypoint) the keys of the next round choose, and
        # the own mobile then navigates to the waypoint that a later round
        # deletes. A list opened by one round (I|405, I|702, I|802, I|303) is
        # open while the next rounds' requests delete or close what it lists,
        # and a later round's Escape closes it; the track list opens just after
        # every track was closed, and as the second source starts, while the
        # sources add their tracks; with the waypoint list open a second start
        # hands the program a map, as a file manager does. Each round: its keys
        # (sent first), then its requests, and the file of a second start.
        alta = "M|HILO,comment,%.5f,%.5f,12" % (lon_w, lat_w)
        ronda = [
            ([], ["D|" + mapas[0], "D|" + capas[2], "F|2", "F|3,0"]),
            ([], ["I|242", "D|" + capas[1]]),
            ([], ["D|" + tracks[0], alta, "I|709"]),
            ([], ["D|" + mapas[1], "F|3,1", "I|227"]),
            (["Down", "Return"], ["I|709"]),
            ([], ["I|242", "I|709", "I|702"]),
            (["Escape"], ["D|" + tracks[1], "D|" + capas[0], "F|7,HILO"]),
            ([], [alta, "I|227"]),
            (["Down", "Return"], ["E|", "I|242", "I|709"]),
            ([], ["I|405"]),
            ([], ["N|HILO", "I|709"], mapas[2]),
            (["Escape"], ["I|302", "F|2", "I|709", "I|702"]),
            ([], ["I|709", "D|" + mapas[0], "D|" + capas[2]]),
            (["Escape"], ["D|" + ruta, "I|802"]),
            ([], ["I|806", "I|242", "I|709"]),
            (["Escape"], ["I|303"]),
            ([], ["I|302", "D|" + mapas[1], "D|" + capas[1]]),
            (["Escape"], ["I|242", "I|709"]),
        ]
        inicio = time.time()
        k = 0
        siguiente_pedido = inicio + 3
        n = 0
        otro = None  # the other program, running beside the receivers
        salida_otro = None
        segundo = None  # a second start, handing its file over
        arranques = []  # the exit codes of the second starts

        def recoge():
            if otro is None:
                return
            respuestas = open(salida_otro, errors="replace").read().splitlines()
            for pedido, respuesta in zip(otro.args[6:], respuestas):
                clave = pedido.split("|")[0] + "|" + (pedido.split("|")[1] if pedido[0] in "IF" else "")
                if pedido.startswith("D|") and pedido.endswith(".shp"):
                    clave = "D|shapefile"
                hechos.setdefault(clave.split(",")[0], []).append(respuesta)

        while time.time() - inicio < segundos and proceso.poll() is None:
            for fuente, (maestro, _) in enumerate(terminales):
                try:
                    os.write(maestro, ciclo(time.time(), k, fuente).encode())
                except BlockingIOError:
                    pass
            k += 1
            if (time.time() >= siguiente_pedido and (otro is None or otro.poll() is not None) and
                    (segundo is None or segundo.poll() is not None)):
                recoge()
                if segundo is not None:
                    arranques.append(segundo.returncode)
                    segundo = None
                # The fix fed by request is of now.
                teclas, pedidos, *fichero = ronda[n % len(ronda)]
                if teclas:
                    subprocess.run(["xdotool", "key", "--window", ventana] + teclas, env=x)
                pedidos = [("E|" + rmc(time.time(), k, LAT0, LON0)[0]) if p == "E|" else p for p in pedidos]
                n += 1
                if fichero:
                    segundo = subprocess.Popen([programa] + fichero, env=entorno, stdout=salida_segundo,
                                               stderr=subprocess.STDOUT)
                salida_otro = os.path.join(raiz, "cliente%d.txt" % n)
                otro = subprocess.Popen([cliente, colas[0], colas[1], salida_otro, "-w", "8000"] + pedidos)
                siguiente_pedido = time.time() + 1.5
            time.sleep(max(0.0, inicio + k * 0.1 - time.time()))
        if otro is not None:
            otro.wait(timeout=60)
            recoge()
        if segundo is not None:
            arranques.append(segundo.wait(timeout=60))
        log("fed %d fixes a source and %d request rounds in %.0f s" % (k, n, time.time() - inicio))
        if proceso.poll() is not None:
            # Shown with the program's own words below: a crash says where.
            log("FAIL: the program ended early with", proceso.returncode)
            codigo = proceso.returncode
        else:
            proceso.send_signal(signal.SIGTERM)
            try:
                codigo = proceso.wait(timeout=90)
            except subprocess.TimeoutExpired:
                log("FAIL: no end within 90 s of SIGTERM")
                return 1
    finally:
        if proceso.poll() is None:
            proceso.kill()
            proceso.wait()
        xvfb.terminate()
        xvfb.wait()
        for maestro, esclavo in terminales:
            os.close(maestro)
            os.close(esclavo)
        salida.close()
        salida_segundo.close()
    texto = open(os.path.join(raiz, "salida.txt"), errors="replace").read()
    texto_segundo = open(os.path.join(raiz, "segundo.txt"), errors="replace").read()
    informes = texto.count("WARNING: ThreadSanitizer") + texto_segundo.count("WARNING: ThreadSanitizer")
    vivos = [p for p in glob.glob(os.path.join(raiz, "**", "*"), recursive=True)
             if p.lower().endswith((".igc", ".trk")) and os.path.getsize(p) > 0]
    # Every kind of request was done at least once, or the run drove less than it says.
    # A sentence of another program while the receiver sends is answered with
    # that reason (the check reads the receiver's thread): done all the same.
    def hecha(clave, r):
        return r == "A|" or (r.startswith("G|") and "Error" not in r) or (
            clave == "E|" and r.startswith("G|Error:The receiver is sending its own positions"))

    hechas = {clave: sum(hecha(clave, r) for r in respuestas) for clave, respuestas in sorted(hechos.items())}
    sin_hacer = [clave for clave in ("D|", "D|shapefile", "I|242", "I|302", "I|709", "I|806", "I|227", "I|405", "I|702", "I|802",
                                     "I|303", "M|", "N|", "E|", "F|2", "F|3", "F|7")
                 if not hechas.get(clave)]
    if not arranques:
        sin_hacer.append("second start")
    log("exit code", codigo, "reports", informes, "live tracks", len(vivos), "second starts", arranques)
    log("requests done", hechas)
    if informes or codigo != 0 or len(vivos) < 2 or sin_hacer or any(arranques):
        log(texto_segundo[-5000:])
        log(texto[-20000:])
        if sin_hacer:
            log("not done:", sin_hacer)
        log("FAIL")
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
