#pragma once
// The data model's file operations with the progress dialog and the save
// question of this layer, its messages and text questions through this layer's
// dialogs, and the hold that keeps an element the model closes
// alive for a load or save still running on a worker.
class TDatos_Tarvolin;

// Makes the model load and ask through the dialogs, and makes every load and
// save task hold its element (start-up). The model must outlive the dialogs.
void Instala_Ficheros_Dialogos(TDatos_Tarvolin& modelo);
