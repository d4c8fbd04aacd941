/*
 * Holds the table of 69 messages, each row with its Msg value and its Russian and English texts,
 * plus one flag choosing which text is returned. The table's order is checked at compile time
 * against the Msg numbers, so text(n) finds a message by position alone. switchToEnglish sets the
 * flag for the rest of the run, and every text read after that comes out English.
 */
#include "lang/Messages.h"

namespace {

// One row per message; id repeats the row's position so that the order can be verified.
struct Entry {
    Msg id;
    // UTF-16 literals with static storage, converted into a new QString at each call.
    const char16_t *russian;
    const char16_t *english;
};

// In the order of their numbers (checked below). Texts kept exactly as the program has always shown them, misprints included
// (FieldNominalCurrent's English starts with a Cyrillic Н, MeterExists's Russian with a
// Latin C).
constexpr Entry entries[Messages::count] = {
    {Msg::PrintArchiveTypes, u"Архив - Параметры счетчиков", u"Arhive - Meter parameters"},
    {Msg::PrintArchiveMeters, u"Архив - Обозначение счетчиков", u"Arhive - Meter designation"},
    {Msg::PrintArchiveResults, u"Архив - Результаты проверки", u"Arhive - Verification results"},
    {Msg::PrintArchiveProfiles, u"Архив - Результаты среза профиля", u"Arhive - Profile cutoff results"},
    {Msg::PrintMeterTypes, u"Типы счетчиков", u"Meter types"},
    {Msg::PrintBufferMeters, u"Буфер обмена - Параметры счетчиков", u"Clipboard - Meter parameters"},
    {Msg::PrintBufferResults, u"Буфер обмена - Результаты проверки", u"Clipboard - Verification results"},
    {Msg::AngleU1U2, u"U1^U2, град", u"UA^UB, grades"},
    {Msg::AngleU1I1, u"U1^I1, град", u"UA^IA, grades"},
    {Msg::FieldType, u"Тип", u"Type"},
    {Msg::FieldNominalVoltage, u"Номинальное напряжение", u"Nominal voltage"},
    {Msg::FieldNominalCurrent, u"Номинальный ток", u"НNominal current"},
    {Msg::FieldMeterConstant, u"Постоянная", u"Meter constant"},
    {Msg::FieldAccuracyClass, u"Класс точности", u"Accuracy class"},
    {Msg::FieldConnectionType, u"Тип включения", u"Connectioon type"},
    {Msg::FieldSerialNumber, u"Серийный номер", u"Serial number"},
    {Msg::FieldMaker, u"Изготовитель", u"Manufacturer"},
    {Msg::FieldYearOfOutput, u"Год выпуска", u"Year of manufacture"},
    {Msg::FieldAddress, u"Адрес", u"Address"},
    {Msg::FieldVoltage, u"U, В", u"U, V"},
    {Msg::FieldCurrent, u"I, A", u"I, A"},
    {Msg::FieldActivePower, u"Активная мощность", u"Active power"},
    {Msg::FieldReactivePower, u"Реактивная мощность", u"Reactive power"},
    {Msg::FieldApparentPower, u"Полная мощность", u"Overall power"},
    {Msg::FieldFrequency, u"Частота", u"Frequency"},
    {Msg::FieldPowerFactor, u"Коэффициент мощности", u"Power factor"},
    {Msg::FieldError, u"Погрешность", u"Error"},
    {Msg::FieldDate, u"Дата", u"Date"},
    {Msg::FieldTime, u"Время", u"Time"},
    {Msg::FieldIndicationDirect, u"Пок. счет., прямая энергия", u"Meter readings direct energy"},
    {Msg::FieldIndicationInverse, u"Пок. счет., обратная энергия", u"Meter readings reverse energy"},
    {Msg::FieldPowerType, u"Тип энергии", u"Power type"},
    {Msg::FieldPhaseIndex, u"Индекс рабочей фазы", u"Operating phase"},
    {Msg::NoExportData, u"Нет данных для экспорта !", u"Absence of export data !"},
    {Msg::ExportCaption, u"Экспорт данных", u"Data export"},
    {Msg::CannotSaveDataSet, u"Набор данных не может быть сохранен !", u"Data set can not be saved !"},
    {Msg::ErrorCaption, u"Ошибка", u"Error"},
    {Msg::CannotOpenDataSet, u"Набор данных не может быть открыт !", u"Data set can not be openned !"},
    {Msg::QueryFailed, u"Ошибка запроса к базе данных !", u"Data base query error !"},
    {Msg::ClearExternalQuestion, u"Вы действительно хотите удалить все данные панели \"Внешние данные\" ?",
     u"Do you really want to delete all the data from \"External data\" panel?"},
    {Msg::DeleteCaption, u"Удаление данных", u"Date deletion"},
    {Msg::TypeMismatch, u"Несоответствие типов данных", u"Date type mismatch"},
    {Msg::NotEnoughData, u"Недостаточно данных", u"Date missing"},
    {Msg::NoData, u"Нет данных", u"No data"},
    {Msg::EditUnderWay, u"Удаление записи невозможно! Одна из таблиц архива находится в режиме редактирования.",
     u"Record deletion impossible! One of the tables is in the editing mode."},
    {Msg::DeleteSelectedQuestion, u"Удалить все выделенные записи ?", u"Delete all selected records?"},
    {Msg::ZeroPhaseNoDiagram, u"Одна или несколько фаз тока или напряжения равны нулю. Графический вид недоступен.",
     u"One or several current or voltage phases era equal to zero. Graphical form unavailable."},
    {Msg::ReadClearsExternalQuestion, u"Внимание все данные панели \"Внешние данные\" будут удалены. Начать обмен?",
     u"Attention. All data of \"External data\" panel shall be deleted. Start data exchange?"},
    {Msg::PortFailed, u"Невозможно открыть Com-порт", u"Impossible to open COM -port"},
    {Msg::ExchangeRunning, u"Идет обмен данными", u"Data exchange in progress"},
    {Msg::PortOpen, u"Открыт", u"Open"},
    {Msg::EraseDeviceQuestion, u"Все данные из памяти прибора будут удалены. Продолжить?",
     u"All device data shall be deleted. Continue?"},
    {Msg::NoComPort, u"Программа не определила не одного доступного Com-порта в системе",
     u"Program did not found any available COM-port."},
    {Msg::NoMetersForReport, u"Нет выбранных счетчиков для создания отчета.",
     u"No meters selected for report creation."},
    {Msg::NoReportTemplate, u"Необходимо выбрать шаблон для отчета.", u"Select report sample."},
    {Msg::ReportTemplateErrors, u"Шаблон отчета содержит ошибки", u"Report sample has errors."},
    {Msg::ReportError, u"Ошибка формирования отчета", u"Report creation error."},
    {Msg::ReportTemplateMissing, u"Ошибка! Файл шаблона для отчета не найден.",
     u"Error! Report sample file not found."},
    {Msg::ProtocolTemplateErrors, u"Шаблон протокола содержит ошибки", u"Protocol sample has errors."},
    {Msg::ProtocolOpenError, u"Ошибка открытия протокола", u"Protocol opening error."},
    {Msg::ProtocolTemplateMissing, u"Ошибка! Файл шаблона для протокола не найлен.",
     u"Error! Protocol sample file not found."},
    {Msg::TypeExists, u"Такой тип счетчика уже существует !", u"Given meter type already exist!"},
    {Msg::NewRecordCaption, u"Новая запись", u"New record"},
    {Msg::FillInAllFields, u"Необходимо заполнить все поля данных !", u"Fill all the data fields"},
    {Msg::MeterExists, u"Cчетчик данного типа с таким номером и адресом уже существует !",
     u"Meter of the type and number already exist!"},
    {Msg::QueryCannotRun, u"Запрос не может быть выполнен !!!", u"Query can not be run!!"},
    {Msg::NoFieldTicked, u"Ни одно поле данных не выбранно", u"No data field is selected"},
    {Msg::QueryCaption, u"Запрос", u"Query"},
    {Msg::RestartQuestion, u"Изменения вступят в силу после перезапуска программы.\r\nПерезапустить программу сейчас?",
     u"Changes shall appear after program reset.\r\nReset program now?"},
};

// Runs at compile time: row i must carry number i+1, so entries[0] must be PrintArchiveTypes (1)
// and entries[68] RestartQuestion (69).
constexpr bool inNumberOrder()
{
    for (int i = 0; i < Messages::count; ++i)
        if (int(entries[i].id) != i + 1)
            return false;
    return true;
}
// Too few rows leave zero-initialised rows whose id 0 fails this check, and too many rows do not
// compile against the array size, so a row removed, inserted or swapped breaks the build.
static_assert(inNumberOrder(), "entries must follow the numbers of Msg");
// Ties count to the last enumerator: adding a message after RestartQuestion without raising count
// fails here.
static_assert(Messages::number(Msg::RestartQuestion) == Messages::count);

// Shared by every caller and false at start-up, so texts are Russian until switchToEnglish; it is
// read anew at each text() call.
bool english = false;

}  // namespace

namespace Messages {

QString text(int n)
{
    // text(0) and text(70) return an empty QString, while text(1) and text(69) give the first and
    // the last message.
    if (n < 1 || n > count)
        return {};
    // The numbers start at 1 and positions at 0, hence n - 1.
    const Entry &e = entries[n - 1];
    return QString::fromUtf16(english ? e.english : e.russian);
}

QString text(Msg message)
{
    // Goes through the numbered overload, so both overloads share the same range check.
    return text(number(message));
}

void switchToEnglish()
{
    // Nothing sets the flag back, so the switch lasts until the program ends.
    english = true;
}

bool isEnglish()
{
    return english;
}

}  // namespace Messages
