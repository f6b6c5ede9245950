// The installer object's default hooks and its end.
#include "app/installer.h"

bool Installer::UICopyFiles(const wxString&, int, int) {
    return true;
}

void Installer::ShowError(const wxString&, const wxString&) {}

Installer::~Installer() {
    if (LogStream) fclose(LogStream);
}

int Installer::Run(const wxString&) {
    return 0;
}
