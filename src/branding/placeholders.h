// Placeholder expansion: "<NAME>" in a text replaced from the installer's table.
#pragma once

#include "app/installer.h"

wxString ExpandPlaceholderText(const PlaceholderMap& table, const wxString& text);
