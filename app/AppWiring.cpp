#include "app/AppHooks.h"

// Where the session layer, the database side and the windows are connected to the application
// object. Each maker stays empty until its layer is part of the build:
//   NewRowvaneSessionObjectFactory / FreeSessionObjectFactory / SetCurrentSessionObjectFactory
//   NewLogonBatchFileCreator / FreeBatchFileCreator, NewSessionManager / FreeSessionManager
//   NewDBObjectFactory / FreeDBObjectFactory / DBObjectFactoryConnection /
//     DBObjectFactoryLogonOption / ConnectedServerVersion / PublishDBObjectFactories
//   RunCmdLineProcessor, ShowExceptionReport, NewLoadOptionDlg
// and TDBConvertObjectFactory::Makers() for the database readers, writers and date parsers.
void InstallAppHooks() {}
