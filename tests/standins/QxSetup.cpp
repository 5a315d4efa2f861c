// The stand-in installer: lays out a stand-in QX installation at the folder it is given.
//
//   qxsetup.exe <product folder> [--number N] [--no-registry] [--no-shortcuts]
//
// The programs it installs are taken from its own folder.
#include "tests/support/StandinInstallation.h"
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fwprintf(stderr, L"usage: qxsetup <product folder> [--number N] [--no-registry] [--no-shortcuts]\n");
        return 2;
    }
    standin::Options options;
    for (int i = 2; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--no-registry")
            options.registry = false;
        else if (arg == L"--no-shortcuts")
            options.shortcuts = false;
        else if (arg == L"--number" && i + 1 < argc)
            options.productNumber = _wtoi(argv[++i]);
        else {
            fwprintf(stderr, L"qxsetup: unknown option %ls\n", arg.c_str());
            return 2;
        }
    }
    std::wstring error;
    if (!standin::install(argv[1], testfiles::programFolder(), options, &error)) {
        fprintf(stderr, "qxsetup: %s\n", testfiles::toUtf8(error).c_str());
        return 1;
    }
    printf("qxsetup: installed the stand-in QX in %s\n", testfiles::toUtf8(argv[1]).c_str());
    return 0;
}
