#pragma once
// The longest title, caption or label a screen shows, in characters: a longer text (from a
// file, say) is shown cut to this many, its last one an ellipsis, so that what the window
// lays out and keeps stays small whatever the file holds.
#include <QString>

constexpr int MaximoTextoTela = 1000;
QString TextoDeTela(const QString &Texto);
