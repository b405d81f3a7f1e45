# Further embedded files, appended to the list in CMakeLists.txt.
# The seven tray icons of the minimised player window, frames 1 to 7
# (written by tools/make_tray_icons.py).
list(APPEND extra_assets
  tray1.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray1.ico
  tray2.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray2.ico
  tray3.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray3.ico
  tray4.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray4.ico
  tray5.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray5.ico
  tray6.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray6.ico
  tray7.ico=${CMAKE_CURRENT_SOURCE_DIR}/tray7.ico
)
# The skin engine library (written to disk as jedata.dll) and the 25 skins,
# both built under skin-engine/ (see skin-engine/CMakeLists.txt).
list(APPEND extra_assets jedata.dll=${CMAKE_BINARY_DIR}/skin-engine/libkorvane_skin_engine.so)
list(APPEND extra_assets skin01.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin01.she)
list(APPEND extra_assets skin02.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin02.she)
list(APPEND extra_assets skin03.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin03.she)
list(APPEND extra_assets skin04.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin04.she)
list(APPEND extra_assets skin05.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin05.she)
list(APPEND extra_assets skin06.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin06.she)
list(APPEND extra_assets skin07.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin07.she)
list(APPEND extra_assets skin08.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin08.she)
list(APPEND extra_assets skin09.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin09.she)
list(APPEND extra_assets skin10.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin10.she)
list(APPEND extra_assets skin11.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin11.she)
list(APPEND extra_assets skin12.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin12.she)
list(APPEND extra_assets skin13.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin13.she)
list(APPEND extra_assets skin14.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin14.she)
list(APPEND extra_assets skin15.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin15.she)
list(APPEND extra_assets skin16.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin16.she)
list(APPEND extra_assets skin17.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin17.she)
list(APPEND extra_assets skin18.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin18.she)
list(APPEND extra_assets skin19.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin19.she)
list(APPEND extra_assets skin20.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin20.she)
list(APPEND extra_assets skin21.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin21.she)
list(APPEND extra_assets skin22.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin22.she)
list(APPEND extra_assets skin23.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin23.she)
list(APPEND extra_assets skin24.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin24.she)
list(APPEND extra_assets skin25.she=${CMAKE_BINARY_DIR}/skin-engine/skins/skin25.she)
