# The application ID and the names derived from it, in one place: the desktop entry, the AppStream
# file, the D-Bus files, the user unit and the code (through the generated rivelo_app_id.h) all
# take their names from here.
set(RIVELO_APP_ID "org.rivelo.Rivelo" CACHE STRING "The application ID (reverse domain name)")
set(RIVELO_BUS_NAME "${RIVELO_APP_ID}1")
set(RIVELO_BUS_INTERFACE "${RIVELO_BUS_NAME}")
string(REPLACE "." "/" RIVELO_BUS_PATH "/${RIVELO_BUS_NAME}")
# The focus reporters of the desktops (resources/focus): the KWin script's plugin name and the
# UUIDs of the GNOME Shell extension's two builds, one for GNOME Shell 43 and 44 (imports.gi) and
# one for 45 and later (an ES module). A Shell loads only the format of its version, so each
# build is an extension of its own.
set(RIVELO_KWIN_SCRIPT_NAME "rivelo-focus")
set(RIVELO_GNOME_EXTENSION_UUID "rivelo-focus@rivelo.org")
set(RIVELO_GNOME_EXTENSION_UUID_45 "rivelo-focus-45@rivelo.org")

set(RIVELO_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(RIVELO_BUS_XML_FILE ${RIVELO_GENERATED_DIR}/${RIVELO_BUS_INTERFACE}.xml)
configure_file(${CMAKE_CURRENT_LIST_DIR}/interface.xml.in ${RIVELO_BUS_XML_FILE} @ONLY)
file(READ ${RIVELO_BUS_XML_FILE} RIVELO_BUS_XML)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rivelo_app_id.h.in
               ${RIVELO_GENERATED_DIR}/rivelo_app_id.h @ONLY)

add_library(rivelo_app_id INTERFACE)
target_include_directories(rivelo_app_id INTERFACE ${RIVELO_GENERATED_DIR})
