#pragma once
// Installs the Linux side of file handling: the GBK converter for legacy text files and the
// fsync of every file written, so a power loss after a save never leaves an empty config.ini.
namespace rivelo::platform {

void installTextSupport();

} // namespace rivelo::platform
