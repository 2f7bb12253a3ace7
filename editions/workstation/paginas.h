#pragma once
// The pages of the subsystems, registered with the main form before it is created.
void RegistraPaginasEstacao();
