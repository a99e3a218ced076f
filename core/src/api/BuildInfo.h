#pragma once

// Texts that describe this build, generated when the build is configured.
namespace buildinfo {

extern const char* const config;
extern const char* const os;
extern const char* const arch;
extern const char* const toolchain;
extern const char* const date;

extern const wchar_t* const configWide;
extern const wchar_t* const osWide;
extern const wchar_t* const archWide;
extern const wchar_t* const toolchainWide;
extern const wchar_t* const dateWide;

} // namespace buildinfo
