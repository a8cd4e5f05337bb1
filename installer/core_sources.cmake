# The portable core of tarnbrook, built natively for the unit tests and cross-built for Windows.
set(TARNBROOK_CORE_SOURCES
  cabinet.cc
  installed_setup.cc
  launch_settings.cc
  payload.cc
  process.cc
  registry_key.cc
  resource_blob.cc
  run_installer.cc
  text.cc
  utf8.cc
  work_directory.cc
)
