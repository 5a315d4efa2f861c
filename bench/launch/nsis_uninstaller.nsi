; The peer of the launch benchmark: an NSIS uninstaller as an installer made with NSIS leaves
; it behind. Run silently (/S /D=FOLDER), this installer lays out one file and writes
; uninst.exe beside it; that uninstaller shows NSIS's confirm page and then its progress page,
; which delete the file and the folder. Started with _?=FOLDER it runs where it lies, in the
; process that was started, rather than copying itself to the temporary folder first, so its
; confirm page is that process's window.
Unicode true
Name "QX Voice"
OutFile "${OUT}"
RequestExecutionLevel user
InstallDir "$PROGRAMFILES\QX Voice NSIS"
SetCompressor /SOLID lzma

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  SetOutPath "$INSTDIR"
  FileOpen $0 "$INSTDIR\QX.txt" w
  FileWrite $0 "QX"
  FileClose $0
  WriteUninstaller "$INSTDIR\uninst.exe"
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\QX.txt"
  Delete "$INSTDIR\uninst.exe"
  RMDir "$INSTDIR"
SectionEnd
