#pragma once
// Installs the Linux side of text handling: the GBK converter for legacy text files.
namespace rivelo::platform {

void installTextSupport();

} // namespace rivelo::platform
