#pragma once
// The record-view button of the editor's grids: a small button in the grid's top-left
// corner ("OMBRIX BI Editor") that opens the current row in a form, one field per visible
// column ("Ombrix BI (Editor)"). A grid that cannot edit its data gets a read-only form
// with navigation only.
class QTableView;
class QDialog;

void AdicionaBotaoRegistro(QTableView *Grid);
// The record view of a grid (created on first use, named "RecView_" + the grid's name).
QDialog *VisaoRegistro(QTableView *Grid);
