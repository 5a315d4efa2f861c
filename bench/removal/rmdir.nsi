; A peer for the removal benchmark: NSIS's recursive folder removal on the folder given
; with /TARGET=..., as an NSIS uninstaller's "RMDir /r $INSTDIR" runs it.
Unicode true
SilentInstall silent
RequestExecutionLevel user
OutFile "${OUT}"
!include "FileFunc.nsh"

Section
  ${GetParameters} $0
  ${GetOptions} $0 "/TARGET=" $1
  RMDir /r "$1"
SectionEnd
