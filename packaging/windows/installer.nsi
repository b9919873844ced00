; The installer for Windows owners: Quillrand.exe, Dorvane.exe, osa-doctor.exe, README.txt and the
; owners' osa.ini, for the current user alone and without administrator rights, in a folder that
; the owner can write (osa.ini is edited there, and the programs' run traces may be written
; there). While it installs, osa-doctor tries both of the board's speeds on every serial port; the
; next page shows what it found and, with the owner's consent, writes the board's port and speed
; into the installed osa.ini. A silent install (/S) writes what the doctor found. The finish page
; names the full paths of both programs and how each GUI adds an engine.
;
; Built by the CMake target windows_installer:
;   makensis -DVERSION=1.3.0 -DSTAGE=DIR -DOUTFILE=SETUP.exe installer.nsi
; STAGE holds the five files. Exit status: 0 installed, 1 cancelled, 2 refused (a folder that
; cannot be written, or a newer version installed already).

Unicode true
; The programs are 64-bit; so is the installer, which then runs wherever they do.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include nsDialogs.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include TextFunc.nsh
!include WordFunc.nsh
!include StrFunc.nsh
${Using:StrFunc} StrTok
${Using:StrFunc} StrStr

!ifndef VERSION | STAGE | OUTFILE
  !error "makensis -DVERSION=x.y.z -DSTAGE=DIR -DOUTFILE=SETUP.exe installer.nsi"
!endif

!define PRODUCT "OSA Bridge"
!define PUBLISHER "The osa-bridge developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define MENU_FOLDER "$SMPROGRAMS\${PRODUCT}"
; The registry value that tells whether osa.ini is as the installer left it: its stamp then, or
; OWNERS_INI once the owner has made it theirs.
!define INI_STAMP "OsaIniAsInstalled"
!define OWNERS_INI "the owner's"
!define LEAVE_INI "Leave osa.ini as it is"
!define REFUSED 2

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The folder of the user's own programs, as Windows names it (FOLDERID_UserProgramFiles): the
; owner may write it, so osa.ini can be edited and traces written where the programs are.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey FileDescription "Installs Quillrand and Dorvane, a serial chess board inside UCI chess GUIs"
VIAddVersionKey LegalCopyright "${PUBLISHER}"

Var installed_version  ; the DisplayVersion of an install that is there already, or empty
Var scan_status        ; what osa-doctor --scan ended with
Var choices            ; the page's list of ports for osa.ini
Var boards             ; how many boards answered
Var stamp              ; osa.ini's size and last write, "SIZE HIGH LOW"; empty without the file
Var line               ; a line of the doctor's report
Var word               ; a word of it

!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "Setup installs Quillrand, Dorvane and osa-doctor for you alone, without administrator rights, into a folder that you can write: the programs' settings file osa.ini is edited there, and their run traces may be written there. A folder below Program Files would need administrator rights and would stay read-only."
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderOfAnInstall
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
Page custom BoardPage LeaveBoardPage
!define MUI_FINISHPAGE_TITLE "Add the engines to your GUI"
!define MUI_FINISHPAGE_TEXT "Quillrand and Dorvane are installed. Register them in your chess GUI as UCI engines, without arguments: their full paths are below, to copy, with the way each GUI adds an engine."
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Show README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowEnginePaths
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Appends a text to an edit control: the control takes more than one string of NSIS may hold.
!macro AppendText control text
  SendMessage ${control} ${EM_SETSEL} -1 -1
  SendMessage ${control} ${EM_REPLACESEL} 0 "STR:${text}"
!macroend

!macro IniStampFunction un
  Function ${un}ReadIniStamp
    StrCpy $stamp ""
    ClearErrors
    GetFileTime "$INSTDIR\osa.ini" $R0 $R1
    IfErrors done
    FileOpen $R2 "$INSTDIR\osa.ini" r
    FileSeek $R2 0 END $R3
    FileClose $R2
    StrCpy $stamp "$R3 $R0 $R1"
  done:
  FunctionEnd
!macroend
!insertmacro IniStampFunction ""
!insertmacro IniStampFunction "un."

Function .onInit
  InitPluginsDir
  ReadRegStr $installed_version HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $installed_version != ""
    ${VersionCompare} $installed_version "${VERSION}" $R0
    ${If} $R0 == 1
      MessageBox MB_ICONSTOP "${PRODUCT} $installed_version is installed, which is newer than this ${VERSION}. To go back to ${VERSION}, uninstall $installed_version first (Settings, Apps)." /SD IDOK
      SetErrorLevel ${REFUSED}
      Quit
    ${EndIf}
  ${EndIf}
  ; Without pages the folder is checked here, before anything is installed.
  ${If} ${Silent}
    Call FolderProblem
    Pop $R0
    ${If} $R0 != ""
      SetErrorLevel ${REFUSED}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

; An update or a repair goes into the folder of the install that is there.
Function SkipFolderOfAnInstall
  ${If} $installed_version != ""
    Abort
  ${EndIf}
FunctionEnd

Function LeaveFolder
  Call FolderProblem
  Pop $R0
  ${If} $R0 != ""
    MessageBox MB_ICONEXCLAMATION $R0
    Abort
  ${EndIf}
FunctionEnd

; Pushes why the install folder cannot take the files, or an empty text. A folder made for the
; test alone is removed again.
Function FolderProblem
  StrCpy $R1 "made"
  ${If} ${FileExists} "$INSTDIR\*.*"
    StrCpy $R1 "there"
  ${EndIf}
  ClearErrors
  CreateDirectory "$INSTDIR"
  FileOpen $R2 "$INSTDIR\osa-setup-test.tmp" w
  ${If} ${Errors}
    Push "Setup cannot write into $INSTDIR. Choose a folder of your own, such as $LOCALAPPDATA\Programs\${PRODUCT}."
    Return
  ${EndIf}
  FileClose $R2
  Delete "$INSTDIR\osa-setup-test.tmp"
  ${If} $R1 == "made"
    RMDir "$INSTDIR"
  ${EndIf}
  Push ""
FunctionEnd

; An osa.ini that differs from the one the installer left, or that was there before any install,
; is the owner's for good: an update keeps it, and so does the uninstaller.
Function NoteOwnersIni
  ${IfNot} ${FileExists} "$INSTDIR\osa.ini"
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "${INI_STAMP}"
    Return
  ${EndIf}
  Call ReadIniStamp
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "${INI_STAMP}"
  ${If} $stamp != $R0
    WriteRegStr HKCU "${UNINSTALL_KEY}" "${INI_STAMP}" "${OWNERS_INI}"
  ${EndIf}
FunctionEnd

; Remembers osa.ini as the installer leaves it, unless it is the owner's.
Function RememberIni
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "${INI_STAMP}"
  ${If} $R0 != "${OWNERS_INI}"
    Call ReadIniStamp
    WriteRegStr HKCU "${UNINSTALL_KEY}" "${INI_STAMP}" $stamp
  ${EndIf}
FunctionEnd

Section "Install"
  ${If} $installed_version == "${VERSION}"
    DetailPrint "${PRODUCT} ${VERSION} is installed already: repairing it; osa.ini is kept."
  ${ElseIf} $installed_version != ""
    DetailPrint "Updating ${PRODUCT} $installed_version to ${VERSION}; osa.ini is kept."
  ${EndIf}
  SetOutPath "$INSTDIR"
  Call NoteOwnersIni
  File "${STAGE}\Quillrand.exe"
  File "${STAGE}\Dorvane.exe"
  File "${STAGE}\osa-doctor.exe"
  File "${STAGE}\README.txt"
  SetOverwrite off
  File "${STAGE}\osa.ini"
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "${MENU_FOLDER}"
  ; cmd keeps the doctor's window open until a key is pressed.
  CreateShortcut "${MENU_FOLDER}\Find the board.lnk" "$SYSDIR\cmd.exe" '/c ""$INSTDIR\osa-doctor.exe" --scan & pause"' \
    "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "osa-doctor: tries both speeds on every serial port"
  CreateShortcut "${MENU_FOLDER}\Read me.lnk" "$INSTDIR\README.txt"
  CreateShortcut "${MENU_FOLDER}\Uninstall.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} (Quillrand and Dorvane)"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $R0 $R1 $R2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0

  ; The doctor's words go to a file: its report may be longer than one string of NSIS. Its
  ; standard input is empty: when several boards answer, a silent install writes none.
  DetailPrint "Looking for the board: 1200 and 9600 baud on every serial port..."
  StrCpy $R0 "--scan"
  ${If} ${Silent}
    StrCpy $R0 "--scan --write-ini osa.ini"
  ${EndIf}
  nsExec::Exec '"$SYSDIR\cmd.exe" /c ""$INSTDIR\osa-doctor.exe" $R0 < NUL > "$PLUGINSDIR\scan.txt" 2>&1"'
  Pop $scan_status
  DetailPrint "osa-doctor ended with status $scan_status."
  Call RememberIni
SectionEnd

; Adds the boards that answered to the page's list, or, when none did, every port the doctor
; tried at both speeds. The doctor's lines of its tries read "  COM3 at 9600 baud: answered: ...".
!macro AddChoices boards_only
  FileOpen $R5 "$PLUGINSDIR\scan.txt" r
  ${Do}
    ClearErrors
    FileRead $R5 $line
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${TrimNewLines} $line $line
    ${StrTok} $word $line " " 1 1
    ${StrTok} $R6 $line " " 3 1
    ${If} $word != "at"
    ${OrIf} $R6 != "baud:"
      ${Continue}
    ${EndIf}
    ${StrTok} $R6 $line " " 0 1
    ${StrTok} $R7 $line " " 2 1
    ${StrStr} $R8 $line " baud: answered: "
    ${If} $R8 != ""
      StrCpy $R8 $R8 "" 17
      ${NSD_CB_AddString} $choices "$R6: at $R7 baud: $R8"
      IntOp $boards $boards + 1
    ${ElseIf} ${boards_only} == 0
      ${NSD_CB_AddString} $choices "$R6: at $R7 baud"
    ${EndIf}
  ${Loop}
  FileClose $R5
!macroend

Function BoardPage
  !insertmacro MUI_HEADER_TEXT "Find the board" "osa-doctor tried 1200 and 9600 baud on every serial port."
  nsDialogs::Create 1018
  Pop $R0
  ${If} $R0 == error
    Abort
  ${EndIf}
  ${NSD_CreateLabel} 0 0 100% 44u ""
  Pop $R1
  ${NSD_CreateLabel} 0 48u 60u 12u "Port for osa.ini:"
  Pop $R0
  ${NSD_CreateDropList} 62u 46u -62u 80u ""
  Pop $choices
  ${NSD_CreateMLText} 0 64u 100% -64u ""
  Pop $R2
  SendMessage $R2 ${EM_SETREADONLY} 1 0
  FileOpen $R5 "$PLUGINSDIR\scan.txt" r
  ${Do}
    ClearErrors
    FileRead $R5 $line
    ${If} ${Errors}
      ${ExitDo}
    ${EndIf}
    ${TrimNewLines} $line $line
    !insertmacro AppendText $R2 "$line$\r$\n"
  ${Loop}
  FileClose $R5

  StrCpy $boards 0
  !insertmacro AddChoices 1
  ${If} $boards == 0
    !insertmacro AddChoices 0
  ${EndIf}
  ${NSD_CB_AddString} $choices "${LEAVE_INI}"
  ${NSD_CB_SelectString} $choices "${LEAVE_INI}"
  ${If} $boards == 1
    SendMessage $choices ${CB_SETCURSEL} 0 0
    ${NSD_SetText} $R1 "The board answered. Next writes its port and speed into osa.ini; every other line of the file stays as it is. To keep osa.ini as it is, choose $\"${LEAVE_INI}$\"."
  ${ElseIf} $boards > 1
    ${NSD_SetText} $R1 "Boards answered on $boards ports. Choose the one that osa.ini shall name, or $\"${LEAVE_INI}$\"."
  ${Else}
    ${NSD_SetText} $R1 "No board answered. Is the board switched on, with its serial interface on and its cable plugged in? Is the driver of its USB adapter installed (FTDI, Prolific, CH340)? Device Manager lists the adapter under Ports (COM && LPT) then. Choose a port for osa.ini, or leave it as it is and use $\"Find the board$\" in the Start menu later."
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function LeaveBoardPage
  ${NSD_GetText} $choices $R0
  ${If} $R0 == "${LEAVE_INI}"
    Return
  ${EndIf}
  ${StrTok} $R1 $R0 " " 0 1
  ${StrTok} $R2 $R0 " " 2 1
  SetOutPath "$INSTDIR"
  nsExec::ExecToStack '"$INSTDIR\osa-doctor.exe" --write-ini osa.ini --no-check $R1 $R2'
  Pop $R3
  Pop $R4
  ${If} $R3 != 0
    MessageBox MB_ICONEXCLAMATION "osa.ini was not written:$\r$\n$R4"
    Abort
  ${EndIf}
  Call RememberIni
FunctionEnd

; A box that wraps its lines, so that a long path is seen whole, and from which it can be copied.
Function ShowEnginePaths
  nsDialogs::CreateControl EDIT ${DEFAULT_STYLES}|${WS_TABSTOP}|${WS_VSCROLL}|${ES_MULTILINE}|${ES_READONLY} \
    ${WS_EX_CLIENTEDGE} 120u 103u 195u 85u ""
  Pop $R0
  !insertmacro AppendText $R0 "Quillrand (you play on the board):$\r$\n$INSTDIR\Quillrand.exe$\r$\n"
  !insertmacro AppendText $R0 "Dorvane (the board's computer plays):$\r$\n$INSTDIR\Dorvane.exe$\r$\n$\r$\n"
  !insertmacro AppendText $R0 "Arena: Engines > Install New Engine..., choose the .exe, type UCI.$\r$\n"
  !insertmacro AppendText $R0 "Fritz / ChessBase: Home > Create UCI Engine, Browse to the .exe.$\r$\n"
  !insertmacro AppendText $R0 "Cute Chess: Tools > Settings > Engines > +, Command: the .exe, Working Directory: its folder, Protocol: UCI.$\r$\n"
  !insertmacro AppendText $R0 "BanksiaGUI: Engines > Add, choose the .exe.$\r$\n"
  !insertmacro AppendText $R0 "Lucas Chess: Tools > Engines > New, choose the .exe."
  SendMessage $R0 ${EM_SETSEL} 0 0
  SendMessage $R0 ${EM_SCROLLCARET} 0 0
FunctionEnd

Section "Uninstall"
  Call un.ReadIniStamp
  ReadRegStr $R0 HKCU "${UNINSTALL_KEY}" "${INI_STAMP}"
  ${If} $stamp == $R0
    Delete "$INSTDIR\osa.ini"
  ${ElseIf} $stamp != ""
    DetailPrint "osa.ini stays in $INSTDIR: you changed it."
    MessageBox MB_ICONINFORMATION "You changed osa.ini, so it stays in $INSTDIR with your settings." /SD IDOK
  ${EndIf}
  Delete "$INSTDIR\Quillrand.exe"
  Delete "$INSTDIR\Dorvane.exe"
  Delete "$INSTDIR\osa-doctor.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: run traces and other files of the owner stay.
  RMDir "$INSTDIR"
  Delete "${MENU_FOLDER}\Find the board.lnk"
  Delete "${MENU_FOLDER}\Read me.lnk"
  Delete "${MENU_FOLDER}\Uninstall.lnk"
  RMDir "${MENU_FOLDER}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
