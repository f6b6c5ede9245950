// Every text the installer translates, as its German identifier. The identifiers are wide
// literals so that they reach the catalog lookup whole whatever the process locale can encode.
#pragma once

#include <wx/intl.h>

namespace Message {
// Holds the German texts that serve both as lookup keys and as the wording shown when no
// translation is found. wxTRANSLATE leaves a literal as it is and only marks it for extraction;
// the lookup happens later, for instance in TranslatedFormat. Changing a text therefore changes
// its key, and the catalogs must change with it. Where a text has conversions, its translations
// must have the same ones in the same order.
inline constexpr wchar_t Banner[] = wxTRANSLATE(L"%s Installer");
// Only the first piece has the L: adjacent literals join into one wide literal, and the joined
// text is the key.
inline constexpr wchar_t NotAdministrator[] = wxTRANSLATE(
    L"Diese Anwendung erfordert Administratorrechte.\n\nBrechen Sie diese Anwendung ab, melden "
    "Sie sich als Benutzer mit Administratorrechten an, und starten Sie die Anwendung neu.");
// The closing newline belongs to the key.
inline constexpr wchar_t DriverNotInstallable[] =
    wxTRANSLATE(L"Der CAPI Treiber kann auf diesem System nicht installiert werden.\n");
inline constexpr wchar_t SeeLogFile[] =
    wxTRANSLATE(L"Genauere Informationen finden Sie in der Datei %s.\n");
inline constexpr wchar_t ContinueAnyway[] =
    wxTRANSLATE(L"Wollen Sie mit der Installation dennoch fortfahren?");
inline constexpr wchar_t Cancelled[] = wxTRANSLATE(L"Installation abgebrochen");
inline constexpr wchar_t InstallConsoleTools[] = wxTRANSLATE(L"Konsolentools installieren?");
// Available space comes first, then needed space. Both are "%s", so a translation that swapped
// them would pass the comparison of conversions and show the wrong figures.
inline constexpr wchar_t SpaceFigures[] = wxTRANSLATE(L"Verfügbarer Platz %s, benötigter Platz %s");
inline constexpr wchar_t Confirm[] = wxTRANSLATE(L"Soll die Installation durchgeführt werden");
inline constexpr wchar_t WaitingForOtherRun[] = wxTRANSLATE(
    L"Eine andere Installation oder Deinstallation läuft gerade. Es wird gewartet, bis "
    "sie beendet ist...");
// The file comes first, then the reason; here too a swap would go unnoticed.
inline constexpr wchar_t LockRefused[] =
    wxTRANSLATE(L"Die Sperrdatei %s kann nicht verwendet werden: %s");
inline constexpr wchar_t LockDirectoryUnsafe[] =
    wxTRANSLATE(L"%s gehört einem anderen Benutzer oder ist für andere beschreibbar");
inline constexpr wchar_t LogNotUsed[] = wxTRANSLATE(
    L"%s wird nicht als Protokoll verwendet: es ist eine Verknüpfung, hat weitere Namen oder "
    "gehört einem anderen Benutzer");
inline constexpr wchar_t Preparing[] =
    wxTRANSLATE(L"System wird für die Installation vorbereitet...");
inline constexpr wchar_t Copying[] = wxTRANSLATE(L"Dateien werden kopiert...");
// The four leading spaces are part of the key, so a catalog entry without them is not found.
inline constexpr wchar_t CopyingFile[] = wxTRANSLATE(L"    Kopiere Datei %s");
inline constexpr wchar_t CopyFailed[] =
    wxTRANSLATE(L"Installation abgebrochen. Dateien und Einstellungen werden entfernt");
inline constexpr wchar_t Finishing[] = wxTRANSLATE(L"Nacharbeiten werden durchgeführt...");
// The marker <OEMPRODUCT> is no printf conversion, so FormatConversions doesn't see it; a
// translation has to keep it by the translator's care.
inline constexpr wchar_t Installed[] =
    wxTRANSLATE(L"<OEMPRODUCT> wurde vollständig installiert und gestartet");
inline constexpr wchar_t InstalledNotStarted[] =
    wxTRANSLATE(L"<OEMPRODUCT> wurde installiert, aber nicht gestartet.");
inline constexpr wchar_t Removed[] =
    wxTRANSLATE(L"<OEMPRODUCT> wurde vollständig von Ihrem System entfernt");
inline constexpr wchar_t NoKernelRelease[] =
    wxTRANSLATE(L"Linux Kernel Version konnte nicht ermittelt werden");
inline constexpr wchar_t KernelSourcesMissing[] =
    wxTRANSLATE(L"Die Kernelsourcecodes sind nicht vollständig installiert, 'uname -r' meldet %s");
inline constexpr wchar_t NoMachineType[] = wxTRANSLATE(L"CPU Typ konnte nicht ermittelt werden");
inline constexpr wchar_t UnsupportedMachine[] =
    wxTRANSLATE(L"Es werden nur i?86 und x86_64 CPUs unterstützt, 'uname -m' meldet %s");
// The s ends the conversion, so the full stop after it stays text, although a '.' may stand inside
// one.
inline constexpr wchar_t DriverFailed[] = wxTRANSLATE(
    L"Bei der Installation des CAPI Treibers ist ein Fehler aufgetreten.\nGenauere "
    "Informationen finden Sie in der Datei %s.");
inline constexpr wchar_t DriverFailedCaption[] = wxTRANSLATE(L"Build Fehler");

// Filled by hand: a new text must be added here too, or the test that walks this list will not
// check its translations.
inline constexpr const wchar_t* All[] = {
    Banner,
    NotAdministrator,
    DriverNotInstallable,
    SeeLogFile,
    ContinueAnyway,
    Cancelled,
    InstallConsoleTools,
    SpaceFigures,
    Confirm,
    WaitingForOtherRun,
    LockRefused,
    LockDirectoryUnsafe,
    LogNotUsed,
    Preparing,
    Copying,
    CopyingFile,
    CopyFailed,
    Finishing,
    Installed,
    InstalledNotStarted,
    Removed,
    NoKernelRelease,
    KernelSourcesMissing,
    NoMachineType,
    UnsupportedMachine,
    DriverFailed,
    DriverFailedCaption,
};
}  // namespace Message
