# caskerel-uninstall.exe, which caskerel build packs as "__uninst.exe": built as the stub is.
add_executable(caskerel-uninstall WIN32
  kept_folders.cpp main.cpp messages.cpp progress_window.cpp registration_entry.cpp safe_removal.cpp
  self_removal.cpp uninstallation.cpp)
target_link_libraries(caskerel-uninstall PRIVATE
  caskerel_removal_plan caskerel_uninstall_entry caskerel_windows_ui caskerel_manifest caskerel_code_options)
# No C runtime start-up code, as in the stub: it begins in uninstaller_entry.
target_link_options(caskerel-uninstall PRIVATE -static -s -Wl,--gc-sections -nostartfiles -Wl,-e,uninstaller_entry)
