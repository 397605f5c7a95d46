#pragma once
// Port numbers other than a serial port n ("COM" + (n + 1)), shared by the saved
// connections and the serial port object.
inline constexpr int PUERTO_NINGUNO = -100;     // no port
inline constexpr int PUERTO_POR_NOMBRE = -101;  // a serial port found again at each connection
inline constexpr int PUERTO_USB = -102;
inline constexpr int PUERTO_INTERNET = -103;    // a network source
inline constexpr int PUERTO_SIMULADO = -104;    // the simulated port inside the process
inline constexpr int PUERTO_RUTA = -105;        // a port opened by its device path
