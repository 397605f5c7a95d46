#!/usr/bin/env python3
"""The thread build's program run for a while as a user runs it, under a private
X server: a receiver at 10 Hz on a pseudo-terminal recording the live track,
other programs' requests opening maps (at most one open, so each map opened
closes the one before while the live position names its place from them) and
tracks and asking for the mobiles, then the desktop's end (SIGTERM). It passes
when the program ends with exit code 0, ThreadSanitizer reported nothing, and
the live track was saved.

  programa_hilos.py PROGRAM CLIENT SAMPLE_MAP SCRATCH [SECONDS]

SECONDS (default 120) is the time the program is fed; the run takes about 30 s
more to start and end."""
import functools
import glob
import os
import pty
import shutil
import signal
import subprocess
import sys
import time


def log(*args):
    print(*args, flush=True)


def nmea(cuerpo):
    suma = functools.reduce(lambda a, c: a ^ ord(c), cuerpo, 0)
    return "$%s*%02X\r\n" % (cuerpo, suma)


def ciclo(t, k):
    """RMC and GGA of second t/10 of a slow circle near 45.5 N 6.5 E."""
    lat = 45.5 + 0.002 * (k % 600) / 600.0
    lon = 6.5 + 0.001 * ((k // 600) % 2)
    hms = time.strftime("%H%M%S", time.gmtime(t)) + ".%d0" % (k % 10)
    fecha = time.strftime("%d%m%y", time.gmtime(t))
    la = "%02d%07.4f" % (int(lat), (lat - int(lat)) * 60)
    lo = "%03d%07.4f" % (int(lon), (lon - int(lon)) * 60)
    return (nmea("GPRMC,%s,A,%s,N,%s,E,012.5,045.0,%s,,," % (hms, la, lo, fecha)) +
            nmea("GPGGA,%s,%s,N,%s,E,1,08,1.0,%.1f,M,47.0,M,," % (hms, la, lo, 800.0 + k % 100)))


def main():
    programa, cliente, mapa, raiz = sys.argv[1:5]
    segundos = float(sys.argv[5]) if len(sys.argv) > 5 else 120.0
    shutil.rmtree(raiz, ignore_errors=True)
    for carpeta in ("run", "home", "config", "user"):
        os.makedirs(os.path.join(raiz, carpeta))
    os.chmod(os.path.join(raiz, "run"), 0o700)

    lectura, escritura = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escritura), "-screen", "0", "800x700x24", "-nolisten", "tcp"],
                            pass_fds=(escritura,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(escritura)
    numero = b""
    while not numero.endswith(b"\n"):
        c = os.read(lectura, 1)
        if not c:
            break
        numero += c
    os.close(lectura)
    if not numero.strip():
        log("FAIL: Xvfb did not start")
        return 1
    pantalla = ":" + numero.decode().strip()

    maestro, esclavo = pty.openpty()
    ruta_pty = os.ttyname(esclavo)
    with open(os.path.join(raiz, "config", "settings.txt"), "w") as f:
        f.write("[Com]\nconfig0=1,0,0,4800,-2,-2,0,0.0,NMEA,1\ntotal_puertos=1\n"
                "ActivateMovingMap_at_Start=1\nComm_Device_Patterns=%s\n"
                "[TiempoReal]\nCenterMode_MovingMap=3\nGravarTrack_MovingMap=1\n"
                "[Mapa]\nNum_Max_Mapas=1\n" % ruta_pty)
    entorno = dict(os.environ)
    entorno.pop("XDG_CONFIG_HOME", None)
    entorno.pop("WAYLAND_DISPLAY", None)
    entorno.update({
        "DISPLAY": pantalla, "XDG_RUNTIME_DIR": os.path.join(raiz, "run"), "HOME": os.path.join(raiz, "user"),
        "TARVOLIN_HOME": os.path.join(raiz, "home"), "TARVOLIN_CONFIG_DIR": os.path.join(raiz, "config"),
        "SDL_AUDIODRIVER": "dummy",
        # Mesa's software rasteriser races between its own uninstrumented threads.
        "LP_NUM_THREADS": "0",
        "TSAN_OPTIONS": "halt_on_error=0:exitcode=66:second_deadlock_stack=1",
    })
    salida = open(os.path.join(raiz, "salida.txt"), "w")
    proceso = subprocess.Popen([programa], env=entorno, stdout=salida, stderr=subprocess.STDOUT)
    x = dict(entorno)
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
        pedidos = [["D|" + mapa], ["F|2", "F|3,0"], ["D|" + os.path.join(raiz, "otro.map")], ["F|0", "F|3,1"]]
        with open(os.path.join(raiz, "otro.map"), "w") as f:
            f.write("not a calibration\r\n")
        inicio = time.time()
        k = 0
        siguiente_pedido = inicio + 3
        n = 0
        otro = None  # the other program, running beside the receiver
        while time.time() - inicio < segundos and proceso.poll() is None:
            os.write(maestro, ciclo(time.time(), k).encode())
            k += 1
            if time.time() >= siguiente_pedido and (otro is None or otro.poll() is not None):
                otro = subprocess.Popen([cliente, colas[0], colas[1], os.path.join(raiz, "cliente.txt"), "-w", "5000"] +
                                        pedidos[n % len(pedidos)])
                n += 1
                siguiente_pedido = time.time() + 2
            time.sleep(max(0.0, inicio + k * 0.1 - time.time()))
        if otro is not None:
            otro.wait(timeout=60)
        log("fed %d fixes and %d request rounds in %.0f s" % (k, n, time.time() - inicio))
        if proceso.poll() is not None:
            log("FAIL: the program ended early with", proceso.returncode)
            return 1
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
        os.close(maestro)
        os.close(esclavo)
        salida.close()
    texto = open(os.path.join(raiz, "salida.txt"), errors="replace").read()
    informes = texto.count("WARNING: ThreadSanitizer")
    tracks = [p for p in glob.glob(os.path.join(raiz, "**", "*"), recursive=True)
              if p.lower().endswith((".igc", ".trk")) and os.path.getsize(p) > 0]
    log("exit code", codigo, "reports", informes, "live tracks", tracks)
    if informes or codigo != 0 or not tracks:
        log(texto[-20000:])
        log("FAIL")
        return 1
    log("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
