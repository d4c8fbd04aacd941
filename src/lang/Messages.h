#pragma once
// The switchable messages: 69 texts shared by message boxes, print titles and
// query captions. Each is Russian from start-up and English after the switch.
// Read a text at the moment it is shown, so a switch made earlier in the run applies.
#include <QString>

// A message by what it says; its texts are in Messages.cpp, a row per enumerator.
// The numbers (1..69) are the messages' numbers of old and never change.
enum class Msg : int {
    PrintArchiveTypes = 1,
    PrintArchiveMeters,
    PrintArchiveResults,
    PrintArchiveProfiles,
    PrintMeterTypes,
    PrintBufferMeters,
    PrintBufferResults,
    AngleU1U2,
    AngleU1I1,
    FieldType,
    FieldNominalVoltage,
    FieldNominalCurrent,
    FieldMeterConstant,
    FieldAccuracyClass,
    FieldConnectionType,
    FieldSerialNumber,
    FieldMaker,
    FieldYearOfOutput,
    FieldAddress,
    FieldVoltage,
    FieldCurrent,
    FieldActivePower,
    FieldReactivePower,
    FieldApparentPower,
    FieldFrequency,
    FieldPowerFactor,
    FieldError,
    FieldDate,
    FieldTime,
    FieldIndicationDirect,
    FieldIndicationInverse,
    FieldPowerType,
    FieldPhaseIndex,
    NoExportData,
    ExportCaption,
    CannotSaveDataSet,
    ErrorCaption,
    CannotOpenDataSet,
    QueryFailed,
    ClearExternalQuestion,
    DeleteCaption,
    TypeMismatch,
    NotEnoughData,
    NoData,
    EditUnderWay,
    DeleteSelectedQuestion,
    ZeroPhaseNoDiagram,
    ReadClearsExternalQuestion,
    PortFailed,
    ExchangeRunning,
    PortOpen,
    EraseDeviceQuestion,
    NoComPort,
    NoMetersForReport,
    NoReportTemplate,
    ReportTemplateErrors,
    ReportError,
    ReportTemplateMissing,
    ProtocolTemplateErrors,
    ProtocolOpenError,
    ProtocolTemplateMissing,
    TypeExists,
    NewRecordCaption,
    FillInAllFields,
    MeterExists,
    QueryCannotRun,
    NoFieldTicked,
    QueryCaption,
    RestartQuestion,
};

namespace Messages {

constexpr int count = 69;

constexpr int number(Msg message)
{
    return int(message);
}

// Current text of a message, or of entry n (1..69); an empty text for any other n.
QString text(Msg message);
QString text(int n);

// Every entry takes its English text. Happens at most once per run and is never undone.
void switchToEnglish();
bool isEnglish();

}  // namespace Messages

inline QString msg(Msg message)
{
    return Messages::text(message);
}

// A text of this program's own beside the table (captions and messages added since):
// its Russian or English form by the language in force when it is shown.
inline QString ruEn(const QString &russian, const QString &english)
{
    return Messages::isEnglish() ? english : russian;
}
