#pragma once
// Enabling and disabling of whole groups of controls.
class QWidget;

// Disables or enables a container and, recursively, its named child widgets. Disabling
// remembers the children that were already disabled, and enabling leaves exactly those
// disabled. Acts only when Habilitar differs from the container's own enabled state.
// Belongs to the GUI thread (it keeps the records of the disabled containers).
void HabilitaControles(QWidget *Container, bool Habilitar);
