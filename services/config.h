#pragma once
// TConfig: the settings object. Every user option, folder, colour, unit,
// time-out and list that outlives a run is one of its member variables
// (services/config_vars.h), declared with its section, key and default, so
// building the object reads every setting from the store and every later change
// goes back at once through the variable's setter.
//
// One instance per process, reached through g_config (Config() builds it on
// first use). Key names are the stored format: odd spellings are kept on purpose.
#include <atomic>

#include "services/config_puertos.h"
#include "services/config_vars.h"

namespace platform {
class SettingsStore;
}

class TConfig : public TConfiguracion {
 public:
  // Reads every setting from `settings` (secrets from `secrets`); null stores mean
  // the program's own. Then applies the start-up values (Pintar_en_BitmapBase 1,
  // GPRS_Sending_Enabled 0, Algoritmo_Rutas 1, Precision_Display 2) and loads the
  // colour palette from Basic_Colors.
  explicit TConfig(platform::SettingsStore* settings = nullptr, platform::SettingsStore* secrets = nullptr);
  ~TConfig() override;

  // Records an opened file in the recent list of the file menu and in the
  // last-file settings (files inside the temporary folder are left out).
  void AddRecentFile(const char* name);
  // The owner of the settings kept in the credentials store.
  const TConfiguracion& Credentials() const { return credenciales_; }

 private:
  TConfiguracion credenciales_;

 public:
  // Switches of the running program, not stored: off after construction.
  std::atomic<bool> Log_NMEA{false};             // received NMEA sentences go to the log
  std::atomic<bool> Waypoint_Zoom_Levels{false};  // on: every waypoint shown, whatever its scale limit

  // ---- "AutoOpen" ----
  TstringConfig Tracks{1, "AutoOpen", "Tracks", this, ""};
  TstringConfig Marcas{1, "AutoOpen", "Marcas", this, ""};
  TstringConfig Mapas{1, "AutoOpen", "Mapas", this, ""};
  TboolConfig Simple_File_Mode{1, "AutoOpen", "Simple_File_Mode", this, 0};

  // ---- "Balizas" ----
  TFontConfig Balizas_Fuente{1, "Balizas", "Fuente", this};
  TintConfig Color{1, "Balizas", "Color", this, 0x0000FF};
  TintConfig Color_Fondo{1, "Balizas", "Color_Fondo", this, 0xFFFFFF};
  TboolConfig Texto_Transp{1, "Balizas", "Texto_Transp", this, 1};
  TstringConfig Simbolo{1, "Balizas", "Simbolo", this, "Waypoint"};
  TintConfig TextPos{1, "Balizas", "TextPos", this, 0};
  TintConfig PresentationMode{1, "Balizas", "PresentationMode", this, -1};
  TintConfig Mode_Sending_Names{1, "Balizas", "Mode_Sending_Names", this, 0};
  TboolConfig Multiples_WaypointFiles{1, "Balizas", "Multiples_WaypointFiles", this, 0};
  TintConfig Circle_Color{1, "Balizas", "Circle_Color", this, 0xFF0000};
  TintConfig Circle_Thinkness{1, "Balizas", "Circle_Thinkness", this, 1};
  TboolConfig Draw_Circle{1, "Balizas", "Draw_Circle", this, 1};
  TstringConfig Default_Wpt_Name{1, "Balizas", "Default_Wpt_Name", this, "wpt"};

  // ---- "Bitmaps" ----
  TboolConfig Cache_ECW{1, "Bitmaps", "Cache_ECW", this, 1};
  TintConfig Max_ECW_Cache{1, "Bitmaps", "Max_ECW_Cache", this, 0};

  // ---- "Campos" ----
  TintConfig Colorear{1, "Campos", "Colorear", this, -1};
  TintConfig ModoAutomatico{1, "Campos", "ModoAutomatico", this, 0};
  TstringConfig Campos_Graficas{1, "Campos", "Graficas", this, "6,"};
  TstringConfig Campos_Hint_Track{1, "Campos", "Campos_Hint_Track", this, "34,35,6,15,"};
  TstringConfig Campos_Lista_Tracks{1, "Campos", "Campos_Lista_Tracks", this, "149,133,101,102,108,109,110,"};
  TstringConfig Campos_Lista_Tramos{1, "Campos", "Campos_Lista_Tramos", this, ""};
  TstringConfig Campos_Lista_Waypoints{1, "Campos", "Campos_Lista_Waypoints", this, ""};

  // ---- "Colores" ----
  TintConfig Colores_Rutas{1, "Colores", "Rutas", this, 0xFF0000};
  TintConfig Color_Marco_Mapas{1, "Colores", "Color_Marco_Mapas", this, 0x505050};
  TintConfig Color_Fondo_Mapa{1, "Colores", "Color_Fondo_Mapa", this, 0xFFFFFF};
  TintConfig Color_Routing{1, "Colores", "Color_Routing", this, 0x00FF00};
  TintConfig Color_Track_Suelo{1, "Colores", "Color_Track_Suelo", this, 0x777777};
  TstringConfig Basic_Colors{1, "Colores", "Basic_Colors", this, "000000,FFFFFF,FF0000,00FF00,0000FF,FFFF00,FF00FF,00FFFF,770000,007700,000077,777700,770077,007777"};

  // ---- "Com" ----
  TConfigPuertos Puertos{this};
  TboolConfig Comm_Fast_Garmin{1, "Com", "Comm_Fast_Garmin", this, 1};
  TintConfig Comm_Timeout_Chars2{1, "Com", "Comm_Timeout_Chars2", this, 100};
  TintConfig Comm_Timeout_Garmin{1, "Com", "Comm_Timeout_Garmin", this, 500};
  TintConfig Comm_NNEA_Timeout{1, "Com", "Comm_NNEA_Timeout", this, 2000};
  TboolConfig Fix_Competino_Bug_114{1, "Com", "Fix_Competino_Bug_114", this, 1};
  TfloatConfig Comm_GPS_time_difference{1, "Com", "Comm_GPS_time_difference", this, 13.0};
  TintConfig Comm_TimeWait_Galileo{1, "Com", "Comm_TimeWait_Galileo", this, 800};
  TboolConfig Comm_Register_All{1, "Com", "Comm_Register_All", this, 0};
  TboolConfig Shutdown_GPS_at_end{1, "Com", "Shutdown_GPS_at_end", this, 0};
  TintConfig Last_Autodetect_Protocol{1, "Com", "Last_Autodetect_Protocol", this, 0};
  // The device paths a port search may open, patterns separated by ';': by default
  // the USB and Bluetooth serial devices, never a built-in UART (a console or modem).
  TstringConfig Comm_Search_Ports{1, "Com", "Comm_Search_Ports", this, "/dev/ttyUSB*;/dev/ttyACM*;/dev/rfcomm*"};
  TstringConfig Id_bluetooth{1, "Com", "Id_bluetooth", this, ""};
  TstringConfig Id_bluetooth_uuid{1, "Com", "Id_bluetooth_uuid", this, ""};
  TintConfig Id_bluetooth_class{1, "Com", "Id_bluetooth_class", this, 0};
  TintConfig Id_bluetooth_port{1, "Com", "Id_bluetooth_port", this, 0};
  // The device patterns that port numbers index, in order, separated by ';'
  // (COM1 is the first device they give): a receiver under another name (a
  // udev link, a pseudo-terminal of a GPS daemon) is reached by adding it.
  TstringConfig Comm_Device_Patterns{1, "Com", "Comm_Device_Patterns", this,
                                     "/dev/ttyUSB*;/dev/ttyACM*;/dev/rfcomm*;/dev/ttyS*"};

  // ---- "Coordenadas" ----
  TintConfig Datum{1, "Coordenadas", "Datum", this, 0};
  TintConfig Sistema{1, "Coordenadas", "Sistema", this, 1};
  TintConfig Sistema_Guardar{1, "Coordenadas", "Sistema_Guardar", this, 1};
  TintConfig Modo_Grados_Min_Seg{1, "Coordenadas", "Modo_Grados_Min_Seg", this, 1};
  TintConfig Precision_Display{1, "Coordenadas", "Precision_Display", this, 0};
  TstringConfig Default_Projection{1, "Coordenadas", "Default_Projection", this, "19,Automatic,0"};

  // ---- "_Default" ----
  TstringConfig Defecto_Nombre_Despegue{1, "_Default", "Defecto_Nombre_Despegue", this, ""};
  TstringConfig Defecto_Nombre_Piloto{1, "_Default", "Defecto_Nombre_Piloto", this, ""};
  TstringConfig Defecto_Glider_Type{1, "_Default", "Defecto_Glider_Type", this, ""};
  TfloatConfig Masa_Objeto{1, "_Default", "Masa_Objeto", this, 80.0};
  TstringConfig Default_glider_id{1, "_Default", "Default_glider_id", this, ""};
  TstringConfig Default_competition_id{1, "_Default", "Default_competition_id", this, ""};
  TstringConfig Default_competition_class{1, "_Default", "Default_competition_class", this, ""};
  TTempsConfig Default_Birth_Date{1, "_Default", "Default_Birth_Date", this, TTemps(1971, 11, 23)};

  // ---- "DEM" ----
  TboolConfig Pinter_Recuadros_DEM{1, "DEM", "Pinter_Recuadros_DEM", this, 1};
  TboolConfig Pintar_Grid_Todo__DEM{1, "DEM", "Pintar_Grid_Todo__DEM", this, 1};
  TfloatConfig Salto_Color_Todo_DEM{1, "DEM", "Salto_Color_Todo_DEM", this, 0.0};
  TboolConfig Sombreado_Todo_DEM{1, "DEM", "Sombreado_Todo_DEM", this, 1};
  TfloatConfig Salto_Curvas_Nivel_DEM{1, "DEM", "Salto_Curvas_Nivel_DEM", this, 0.0};
  TintConfig DEM_Max_Size_Filtering{1, "DEM", "DEM_Max_Size_Filtering", this, 3000000};
  TboolConfig Pintar_Curvas_Nivel_DEM{1, "DEM", "Pintar_Curvas_Nivel_DEM", this, 0};

  // ---- "Directorios" ----
  TCarpetasMapas Carpetas_Mapas{this};
  TstringConfig Vuelos{1, "Directorios", "Vuelos", this, "."};
  TstringConfig Directorios_Balizas{1, "Directorios", "Balizas", this, "."};
  TstringConfig Directorios_Rutas{1, "Directorios", "Rutas", this, "."};
  TstringConfig Perfiles{1, "Directorios", "Perfiles", this, ""};
  TstringConfig IconsPlay{1, "Directorios", "IconsPlay", this, "."};
  TstringConfig Relieves{1, "Directorios", "Relieves", this, "."};
  TstringConfig Temporal{1, "Directorios", "Temporal", this, "."};
  TstringConfig Vuelos_moving_map{1, "Directorios", "Vuelos_moving_map", this, "."};
  TstringConfig Fotos{1, "Directorios", "Fotos", this, "."};
  // The pictures another mobile may name by file name (its data field 87);
  // made the user folder's "pictures" at start-up. Nothing is looked up while it
  // is not an absolute path.
  TstringConfig Fotos_Moviles{1, "Directorios", "Fotos_Moviles", this, "."};
  TstringConfig dir_icons__movingmap_2{0, "Directorios", "dir_icons__movingmap_2", this, "."};
  TstringConfig IconosBalizas_Tot_2{0, "Directorios", "IconosBalizas_Tot_2", this, "."};
  TstringConfig IconosBalizas_Combo_2{0, "Directorios", "IconosBalizas_Combo_2", this, "."};
  TintConfig num_temp{1, "Directorios", "num_temp", this, 1};
  TstringConfig Dir_Mapas_Marcos{1, "Directorios", "Dir_Mapas_Marcos", this, ""};
  TstringConfig CacheWebMaps{1, "Directorios", "CacheWebMaps", this, "."};
  TintConfig MaxCacheWebMaps{1, "Directorios", "MaxCacheWebMaps", this, 100};
  TboolConfig use_cache_webmaps{1, "Directorios", "use_cache_webmaps", this, 0};

  // ---- "Files" ----
  TListaRecientes Recent_Datums{1, "Recent_Datums", this};
  TListaRecientes Recent_Cities{1, "Recent_Cities", this};
  TFicherosRecientes Ficheros_Recientes{this};
  TListaRecientes Recent_Url_Maps{1, "Recent_Url_Maps", this};
  TListaRecientes Recent_Maps{1, "Recent_Maps", this};
  TListaRecientes Recent_Tracks{1, "Recent_Tracks", this};
  TListaRecientes Recent_Wpts{1, "Recent_Wpts", this};
  TListaRecientes Recent_Rtes{1, "Recent_Rtes", this};
  TListaRecientes Recent_Dems{1, "Recent_Dems", this};
  TListaRecientes Favorites_Files{1, "Favorites_Files", this};

  // ---- "Fotos" ----
  TboolConfig Pinta_thumbnail{1, "Fotos", "Pinta_thumbnail", this, 1};
  TboolConfig Pinta_Nom_Fotos{1, "Fotos", "Pinta_Nom_Fotos", this, 0};
  TboolConfig Abre_Subdirectorios_Fotos{1, "Fotos", "Abre_Subdirectorios_Fotos", this, 0};
  TintConfig Thumbnail{1, "Fotos", "Thumbnail", this, 0};
  TboolConfig Visualizar_Fotos_tiempo{1, "Fotos", "Visualizar_Fotos_tiempo", this, 0};
  TintConfig Segundos_Visualizar_Foto{1, "Fotos", "Segundos_Visualizar_Foto", this, 5};
  TboolConfig Pausar_Animacion_Fotos{1, "Fotos", "Pausar_Animacion_Fotos", this, 0};

  // ---- "General" ----
  TstringConfig Path_EXE{1, "General", "Path_EXE", this, ""};
  TintConfig num_idioma{1, "General", "num_idioma", this, -1};
  TboolConfig Scan_Trks_Wpts_Rtes{1, "General", "Scan_Trks_Wpts_Rtes", this, 1};

  // ---- "GPRS" ----
  TboolConfig GPRS_Sending_Enabled{0, "GPRS", "GPRS_Sending_Enabled", this, 0};
  // The tracking server: the user's choice, defaulting to the values below.
  TstringConfig GPRS_Sending_Host{1, "GPRS", "GPRS_Sending_Host", this, ""};
  // The position receiver's port, used unless GPRS_Sending_Host names one.
  TintConfig GPRS_Sending_Port{1, "GPRS", "GPRS_Sending_Port", this, 8082, 1, 65535};
  // Seconds between live sends, one at least.
  TintConfig GPRS_Sending_Timing{1, "GPRS", "GPRS_Sending_Timing", this, 30, 1, INT32_MAX};
  // The device identifier the sender logs in with: it acts as the device's
  // credential, so it lives in the credentials store; "0000" until the sender
  // makes a random one.
  TstringConfig GPRS_Sending_Id{1, "GPRS", "GPRS_Sending_Id", &credenciales_, "0000"};
  // The live-tracking service's web host: no such service is built in, so
  // empty until the user names one (Options, Live tracking).
  TstringConfig GPRS_Web_Host{1, "GPRS", "GPRS_Web_Host", this, ""};
  // The service that takes positions as text (empty: GPRS_Web_Host's).
  TstringConfig GPRS_Import_Host{1, "GPRS", "GPRS_Import_Host", this, ""};
  // Records in one batch; a frame holds at most 72, the sender at most 70 a batch.
  TintConfig GPRS_Sending_PointsPerPacket{1, "GPRS", "GPRS_Sending_PointsPerPacket", this, 4, 1, 70};
  TstringConfig GPRS_User_Name{1, "GPRS", "GPRS_User_Name", this, ""};
  // Kept in the credentials store, never in the settings file.
  TstringConfig GPRS_User_Password{1, "GPRS", "GPRS_User_Password", &credenciales_, ""};
  TintConfig GPRS_Last_Time{1, "GPRS", "GPRS_Last_Time", this, 0};
  TstringConfig GPRS_Sending_Nick{1, "GPRS", "GPRS_Sending_Nick", this, ""};
  TstringConfig GPRS_Sending_Email{1, "GPRS", "GPRS_Sending_Email", this, ""};
  TboolConfig GPRS_Sending_Config_Ok{1, "GPRS", "GPRS_Sending_Config_Ok", this, 0};
  TintConfig GPRS_Kbyte_reconnect{1, "GPRS", "GPRS_Kbyte_reconnect", this, 500, 0, 1000};
  TintConfig GPRS_Envia_por_web{1, "GPRS", "GPRS_Envia_por_web", this, 0};
  // The live-tracking exchanges written to "regInterMLP.log" (off unless asked).
  TboolConfig GPRS_Exchange_Log{1, "GPRS", "GPRS_Exchange_Log", this, 0};
  // The friends service (empty: GPRS_Web_Host's) and the account it is asked with.
  TstringConfig GPRS_Friends_Host{1, "GPRS", "GPRS_Friends_Host", this, ""};
  TstringConfig GPRS_Account_Login{1, "GPRS", "GPRS_Account_Login", this, ""};

  // ---- "Graficas" ----
  TFontConfig Graficas_Fuente{1, "Graficas", "Fuente", this};
  TintConfig Estilo{1, "Graficas", "Estilo", this, 0};
  TboolConfig Autosize{1, "Graficas", "Autosize", this, 1};
  TintConfig ParamX_Graficas{1, "Graficas", "ParamX_Graficas", this, -1};
  TintConfig Background{1, "Graficas", "Background", this, 0xFFFFFF};
  TintConfig Background2{1, "Graficas", "Background2", this, 0xC0C0C0};
  TintConfig IgnorarDia{1, "Graficas", "IgnorarDia", this, 0};
  TboolConfig CamposExtra{1, "Graficas", "CamposExtra", this, 0};
  TboolConfig Leyenda{1, "Graficas", "Leyenda", this, 0};
  TboolConfig Gradient{1, "Graficas", "Gradient", this, 1};
  TboolConfig ActivaBackImage{1, "Graficas", "ActivaBackImage", this, 0};
  TstringConfig BackImage{1, "Graficas", "BackImage", this, ""};

  // ---- "Internet" ----
  TboolConfig Local_Emulation{1, "Internet", "Local_Emulation", this, 0};
  TintConfig Connection{1, "Internet", "Connection", this, 0};
  TintConfig Activate_Broadcast{1, "Internet", "Activate Broadcast", this, 0};

  // ---- "Mapa" ----
  TboolConfig Pintar_RecuadrosMapas{1, "Mapa", "Pintar_RecuadrosMapas", this, 1};
  TintConfig Num_Max_Mapas{1, "Mapa", "Num_Max_Mapas", this, 2};
  TboolConfig Dems_as_Maps{1, "Mapa", "Dems_as_Maps", this, 1};
  TboolConfig Pintar_en_BitmapBase{1, "Mapa", "Pintar_en_BitmapBase", this, 1};
  TstringConfig Index_Map{1, "Mapa", "Index_Map", this, ""};
  TintConfig Num_Total_Maps{1, "Mapa", "Num_Total_Maps", this, 1};
  TintConfig Maximum_MegaRAM_for_Maps{1, "Mapa", "Maximum_MegaRAM_for_Maps", this, 0};
  TintConfig Maximum_MegaRAM_Cache_Maps_v25{1, "Mapa", "Maximum_MegaRAM_Cache_Maps_v25", this, 3};
  TintConfig Num_Map_Download{1, "Mapa", "Num_Map_Download", this, 1};
  TfloatConfig Resolucion_Pant_mmPIX{1, "Mapa", "Resolucion_Pant_mmPIX", this, 0.48};
  TDifTempsConfig Scan_forMaps_Interval{1, "Mapa", "Scan_forMaps_Interval", this, TDifTemps(86400.0)};
  TTempsConfig LastTime_Scan_forMaps{1, "Mapa", "LastTime_Scan_forMaps", this, TTemps(2000, 1, 1)};
  TboolConfig Scan_forMaps_NextTime{1, "Mapa", "Scan_forMaps_NextTime", this, 0};
  // Whether an image a map file names by an http or https address is fetched:
  // off, so that opening a map never reaches the network unless the user says so.
  TboolConfig Allow_Online_Map_Images{1, "Mapa", "Allow_Online_Map_Images", this, 0};

  // ---- "Marcas" ----
  TfloatConfig Proporcion_Nivel_Zoom{1, "Marcas", "Proporcion_Nivel_Zoom", this, 1.0};

  // ---- "Navigation" ----
  TintConfig Short_Distance_Algorithm{1, "Navigation", "Short_Distance_Algorithm", this, 0};

  // ---- "Registro" ----
  TboolConfig Show_Disclaimer{1, "Registro", "Show_Disclaimer", this, 1};
  // The user's name, as the friends service shows it.
  TstringConfig Nom_Usuario{1, "Registro", "Nom_Usuario", this, ""};

  // ---- "Rutas" ----
  TintConfig Algoritmo_Rutas{1, "Rutas", "Algoritmo_Rutas", this, 1};
  TfloatConfig Radio_Default_Balizas_Ruta{1, "Rutas", "Radio_Default_Balizas_Ruta", this, 400.0};
  TstringConfig Simbolo_WP_Ruta{1, "Rutas", "Simbolo_WP_Ruta", this, "Waypoint"};
  TintConfig Algorithm_Shortest_Route{1, "Rutas", "Algorithm_Shortest_Route", this, 1};
  TintConfig Params_Shortest_Route{1, "Rutas", "Params_Shortest_Route", this, 31};

  // ---- "TiempoReal" ----
  TintConfig Intervalo_Grabacion{1, "TiempoReal", "Intervalo_Grabacion", this, 2};
  TintConfig Pixels_Linea_Proa{1, "TiempoReal", "Pixels_Linea_Proa", this, 2000};
  TfloatConfig Radio_Anillo_Variable{1, "TiempoReal", "Radio_Anillo_Variable", this, 5000.0};
  TfloatConfig Radio_Anillo_Fijo{1, "TiempoReal", "Radio_Anillo_Fijo", this, 0.0};
  TstringConfig Nom_Track_MovingMap{1, "TiempoReal", "Nom_Track_MovingMap", this, "movingmap.trk"};
  TstringConfig Nom_Bitmap_MovingMap{1, "TiempoReal", "Nom_Bitmap_MovingMap", this, "A1_red.bmp"};
  TboolConfig GravarTrack_MovingMap{1, "TiempoReal", "GravarTrack_MovingMap", this, 1};
  TboolConfig TrackUp_MovingMap{1, "TiempoReal", "TrackUp_MovingMap", this, 1};
  TintConfig CambioMapa_MovingMap{1, "TiempoReal", "CambioMapa_MovingMap", this, 1};
  TboolConfig Usar_Anillo_Variable{1, "TiempoReal", "Usar_Anillo_Variable", this, 0};
  TintConfig CenterMode_MovingMap{1, "TiempoReal", "CenterMode_MovingMap", this, 2};
  TintConfig Autozoom_MovingMap{1, "TiempoReal", "Autozoom_MovingMap", this, 0};
  TfloatConfig Espesor_m_Track_MovingMap{1, "TiempoReal", "Espesor_m_Track_MovingMap", this, 2.0};
  TboolConfig Voice_Message_GPS_Connect{1, "TiempoReal", "Voice_Message_GPS_Connect", this, 1};
  TstringConfig Campos_Status_MovingMap{1, "TiempoReal", "Campos_Status_MovingMap", this, "21,41,300,22,308,"};
  TstringConfig Campos_Status_MovingMap2__Air{1, "TiempoReal", "Campos_Status_MovingMap2__Air", this, "21,306,58,62,41,37,63,"};
  TstringConfig Campos_Status_MovingMap2_Land{1, "TiempoReal", "Campos_Status_MovingMap2_Land", this, "21,41,22,19,64,65,59,313"};
  TintConfig ViewTrackRecordingPoints{1, "TiempoReal", "ViewTrackRecordingPoints", this, 3000};
  TboolConfig View_Wind_Arrow{1, "TiempoReal", "View_Wind_Arrow", this, 1};
  TintConfig Modo_Intervalo_Grabacion{1, "TiempoReal", "Modo_Intervalo_Grabacion", this, 0};
  TfloatConfig Intervalo_Grabacion_Dist{1, "TiempoReal", "Intervalo_Grabacion_Dist", this, 100.0};
  TboolConfig Avisar_Apend_Track{1, "TiempoReal", "Avisar_Apend_Track", this, 1};
  TboolConfig AskMovingMapTrackName{1, "TiempoReal", "AskMovingMapTrackName", this, 0};
  // The most mobiles a fleet holds; a server naming more gets the rest refused.
  TintConfig Max_Moviles_Flota{1, "TiempoReal", "Max_Moviles_Flota", this, 500, 1, 100000};
  TintConfig Numero_Anillos_Variable{1, "TiempoReal", "Numero_Anillos_Variable", this, 1};
  TboolConfig Mostrar_Radio_Giro{1, "TiempoReal", "Mostrar_Radio_Giro", this, 0};
  TboolConfig Mostrar_Vectores_Vel_Accel{1, "TiempoReal", "Mostrar_Vectores_Vel_Accel", this, 0};
  TboolConfig Usar_Anillo_Fijo{1, "TiempoReal", "Usar_Anillo_Fijo", this, 1};
  TboolConfig Usar_Paralelas_Proa{1, "TiempoReal", "Usar_Paralelas_Proa", this, 1};
  TintConfig Espesor__Track_Movingmap{1, "TiempoReal", "Espesor__Track_Movingmap", this, 3};
  TintConfig ColorInicial__Movingmap{1, "TiempoReal", "ColorInicial__Movingmap", this, 0x0000FF};
  TfloatConfig Prop_Desplazar_Movingmap{1, "TiempoReal", "Prop_Desplazar_Movingmap", this, 0.15};
  TintConfig Tipo_Simulador_Movingmap{1, "TiempoReal", "Tipo_Simulador_Movingmap", this, 1};
  TfloatConfig Velocidad_Simulador{1, "TiempoReal", "Velocidad_Simulador", this, 10.0};
  TstringConfig Nombre_Fitx_Alarma{1, "TiempoReal", "Nombre_Fitx_Alarma", this, ""};
  TstringConfig Comanda_NMEA_MovingMap{1, "TiempoReal", "Comanda_NMEA_MovingMap", this, ""};
  TboolConfig Prohibir_Hibernar{1, "TiempoReal", "Prohibir_Hibernar", this, 0};
  TintConfig Num_Mensajes_NMEA_Error{1, "TiempoReal", "Num_Mensajes_NMEA_Error", this, 50};
  TstringConfig Track_Default_Simulador{1, "TiempoReal", "Track_Default_Simulador", this, ""};
  TboolConfig Usar_Linea_Proa{1, "TiempoReal", "Usar_Linea_Proa", this, 1};
  TboolConfig Usar_MultiColor_MovingMap{1, "TiempoReal", "Usar_MultiColor_MovingMap", this, 1};
  TboolConfig Elastic_Line{1, "TiempoReal", "Elastic_Line", this, 0};
  TboolConfig Always_Mobile_List{1, "TiempoReal", "Always_Mobile_List", this, 0};
  TfloatConfig Cursor_Size{1, "TiempoReal", "Cursor_Size", this, 1.0};
  TboolConfig Mark_Home_WPT{1, "TiempoReal", "Mark_Home_WPT", this, 0};
  TintConfig OffRoadOnRoadMode{1, "TiempoReal", "OffRoadOnRoadMode", this, 1};
  TstringConfig LastGPSPosition{1, "TiempoReal", "LastGPSPosition", this, ""};
  TintConfig Vehicle_Type{1, "TiempoReal", "Vehicle_Type", this, 2};
  TboolConfig Use_GPS_bearing{1, "TiempoReal", "Use_GPS_bearing", this, 1};
  TintConfig Color_Lineas_Aux_MovingMap{1, "TiempoReal", "Color_Lineas_Aux_MovingMap", this, 0x000000};
  TintConfig Color_Lineas_Aux_MovingMap_Invert{1, "TiempoReal", "Color_Lineas_Aux_MovingMap_Invert", this, 0x000000};
  TintConfig Grosor_Lineas_Aux_MovingMap{1, "TiempoReal", "Grosor_Lineas_Aux_MovingMap", this, 1};
  TfloatConfig Total_Odometer{1, "TiempoReal", "Total_Odometer", this, 0.0};
  TboolConfig Use_Checksum_NMEA{1, "TiempoReal", "Use_Checksum_NMEA", this, 1};
  TintConfig Modo_Pintar_Track_MovingMap{1, "TiempoReal", "Modo_Pintar_Track_MovingMap", this, 0};
  TfloatConfig Tiempo_Cola_Track_Movingmap{1, "TiempoReal", "Tiempo_Cola_Track_Movingmap", this, 7200.0};
  TintConfig Select_Pintar_Track_MovingMap{1, "TiempoReal", "Select_Pintar_Track_MovingMap", this, 0};
  TDifTempsConfig Animacion_Retardada{1, "TiempoReal", "Animacion_Retardada", this, TDifTemps(0.0)};
  TintConfig Tout_Reabrir_Puerto{1, "TiempoReal", "Tout_Reabrir_Puerto", this, 5000};

  // ---- "Tracks" ----
  TfloatConfig Stopped_Points_Speed{1, "Tracks", "Stopped_Points_Speed", this, 1.0};
  TintConfig Altitude_Mode_Baro_GPS{1, "Tracks", "Altitude_Mode_Baro_GPS", this, 0};
  TintConfig Default_Track_Format{1, "Tracks", "Default_Track_Format", this, 2};
  TintConfig Default_Naming_Track{1, "Tracks", "Default_Naming_Track", this, 3};
  TstringConfig Default_IGC_Name{1, "Tracks", "Default_IGC_Name", this, "xYYY"};
  // Altitudes above this (metres) are taken for errors when aberrant points are
  // removed; high enough by default for wave and high-altitude flights to raise it.
  TfloatConfig Aberrant_Altitude_Limit{1, "Tracks", "Aberrant_Altitude_Limit", this, 10000.0};
  TfloatConfig Guilty_Triangle_Percent{1, "Tracks", "Guilty_Triangle_Percent", this, 20.0};
  TboolConfig Use_Flight_for_Track{1, "Tracks", "Use_Flight_for_Track", this, 1};
  TboolConfig ShowWindArrows{1, "Tracks", "ShowWindArrows", this, 0};
  TboolConfig Ignore_Error_Points2{1, "Tracks", "Ignore_Error_Points2", this, 1};
  TboolConfig Draw_ThinLine_Between{1, "Tracks", "Draw_ThinLine_Between", this, 0};
  TboolConfig Draw_Centrip_Force{1, "Tracks", "Draw_Centrip_Force", this, 0};
  TboolConfig Draw_LandAltitude_Graph{1, "Tracks", "Draw_LandAltitude_Graph", this, 1};
  TfloatConfig Minimum_Altitude_Thermal{1, "Tracks", "Minimum_Altitude_Thermal", this, 100.0};
  TfloatConfig Minumum_Altitude_Acumulation{1, "Tracks", "Minumum_Altitude_Acumulation", this, 5.0};
  TintConfig Modo_Pintar_Puntos_Track{1, "Tracks", "Modo_Pintar_Puntos_Track", this, 0};
  TstringConfig Default_Polar{1, "Tracks", "Default_Polar", this, "sport2_paraglider.POL"};

  // ---- "Units" ----
  TintConfig Unidad_Distancia{1, "Units", "Unidad_Distancia", this, -1};
  TintConfig Unidad_Anillo{1, "Units", "Unidad_Anillo", this, -1};
  TintConfig Unidad_Velocidad{1, "Units", "Unidad_Velocidad", this, -1};
  TintConfig Unidad_Alturas{1, "Units", "Unidad_Alturas", this, -1};
  TintConfig Unidad_Vario{1, "Units", "Unidad_Vario", this, -1};
  TintConfig Unidad_Temperatura{1, "Units", "Unidad_Temperatura", this, -1};
  TintConfig Unidad_Aceleracion{1, "Units", "Unidad_Aceleracion", this, -1};
  TintConfig Unidad_Escala_Mapa{1, "Units", "Unidad_Escala_Mapa", this, -1};
  TintConfig Unidad_Area{1, "Units", "Unidad_Area", this, -1};
  TintConfig Unidad_Energia{1, "Units", "Unidad_Energia", this, -1};

  // ---- "Vistas" ----
  TboolConfig Ver_Vista_Lupa{1, "Vistas", "Ver_Vista_Lupa", this, 0};
  TboolConfig Ver_Arbol{1, "Vistas", "Ver_Arbol", this, 0};
  TboolConfig Map_Scale_Roler{1, "Vistas", "Map_Scale_Roler", this, 1};
  TboolConfig Ver_Mapa_Miniatura{1, "Vistas", "Ver_Mapa_Miniatura", this, 0};
  TintConfig Pos_X_Mapa_Miniatura{1, "Vistas", "Pos_X_Mapa_Miniatura", this, 600};
  TintConfig Pos_Y_Mapa_Miniatura{1, "Vistas", "Pos_Y_Mapa_Miniatura", this, 400};
  TintConfig Pos_Y_Lupa{1, "Vistas", "Pos_Y_Lupa", this, 600};
  TintConfig Pos_X_Lupa{1, "Vistas", "Pos_X_Lupa", this, 300};
  TboolConfig View_Old_Buttons{1, "Vistas", "View_Old_Buttons", this, 1};
  TboolConfig Vertical_Position{1, "Vistas", "Vertical_Position", this, 0};
  TboolConfig Centrar_Mapas{1, "Vistas", "Centrar_Mapas", this, 1};
  TboolConfig Centrar_Tracks{1, "Vistas", "Centrar_Tracks", this, 1};
  TboolConfig Centrar_Waypoints{1, "Vistas", "Centrar_Waypoints", this, 1};
  TboolConfig View_Scrolls{1, "Vistas", "View_Scrolls", this, 1};
  TboolConfig Use_Cursor_Arrows{1, "Vistas", "Use_Cursor_Arrows", this, 1};
  TboolConfig Continuous_Zoom{1, "Vistas", "Continuous_Zoom", this, 1};
  TintConfig Volumen{1, "Vistas", "Volumen", this, 1};
  TboolConfig Volumen_Mute{1, "Vistas", "Volumen_Mute", this, 0};

  // ---- "Windows" ----
  TboolConfig Ver_Hints_Mapa{1, "Windows", "Ver_Hints_Mapa", this, 1};
  TboolConfig Mostrar_Aviso_Comm{1, "Windows", "Mostrar_Aviso_Comm", this, 1};
  TboolConfig Mostrar_Aviso_Cerrar{1, "Windows", "Mostrar_Aviso_Cerrar", this, 1};
  TboolConfig Show_Warning{1, "Windows", "Show_Warning", this, 1};
  TFontConfig Form_Font{1, "Windows", "Form_Font", this};
  TboolConfig Ejecutar_Maximizada{1, "Windows", "Ejecutar_Maximizada", this, 0};
  TboolConfig Ejecutar_PantallaCompleta{1, "Windows", "Ejecutar_PantallaCompleta", this, 0};
  // The window's picture through the accelerated renderer instead of the plain
  // framebuffer: only where the window benchmark measures it faster.
  TboolConfig Pantalla_Acelerada{1, "Windows", "Pantalla_Acelerada", this, 0};
  TboolConfig Cargar_Ultimos_Objetos{1, "Windows", "Cargar_Ultimos_Objetos", this, 1};
  TboolConfig Cargar_Mapa_Unico{1, "Windows", "Cargar_Mapa_Unico", this, 0};
  TintConfig Last_Open_Format{1, "Windows", "Last_Open_Format", this, 2};
  TboolConfig Vision_Nocturna{1, "Windows", "Vision_Nocturna", this, 0};
  TboolConfig Vision_Nocturna_Auto{1, "Windows", "Vision_Nocturna_Auto", this, 0};
  TboolConfig Extra_Toolbar{1, "Windows", "Extra_Toolbar", this, 1};
  TintConfig TarvoPocket_Page{1, "Windows", "TarvoPocket_Page", this, 1};
  TboolConfig WinPolivalenteVisible{1, "Windows", "WinPolivalenteVisible", this, 1};
  TstringConfig UISkinName{1, "Windows", "UISkinName", this, "default"};
  // The code page of older text files that are not UTF-8: a code page number (1252,
  // 1251, 437...) or any name the system's converter knows.
  TstringConfig Legacy_Code_Page{1, "Windows", "Legacy_Code_Page", this, "1252"};

  // ---- "Zonas" ----
  TintConfig Tipo_Relleno{1, "Zonas", "Tipo_Relleno", this, 0};
  TintConfig Color_Extremo{1, "Zonas", "Color_Extremo", this, 0xC8640A};
  TintConfig Color_Relleno{1, "Zonas", "Color_Relleno", this, 0x64C8FF};
};

// The settings object of the process; null until Config() or InstallConfig.
extern TConfig* g_config;
// The settings object, built over the program's stores on first use.
TConfig& Config();
// Makes `config` (not owned) the settings object of the process, e.g. one built
// over a test store; returns the previous one.
TConfig* InstallConfig(TConfig* config);
