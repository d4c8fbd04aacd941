#include "ReportTemplates.h"

#include "AppSettings.h"
#include "ReportTemplate.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace ReportTemplates {

QString folder(bool english)
{
    return QDir::current().filePath(english ? QStringLiteral("Report_Eng") : QStringLiteral("Report_Rus"));
}

QStringList list(const QString &folder, ReportKind kind)
{
    const QString marker = ReportDatasets::markerDataset(kind);
    QStringList names;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.html")}, QDir::Files | QDir::Hidden | QDir::System)) {
        QString text;
        if (!read(dir.filePath(name), &text))
            continue;
        const ReportTemplate parsed(text);
        if (parsed.isValid() && parsed.uses(marker))
            names << name;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

int chooseIndex(const QStringList &names, const QString &remembered)
{
    if (remembered.isEmpty() || names.isEmpty())
        return -1;
    const qsizetype last = names.lastIndexOf(remembered);
    return last >= 0 ? int(last) : 0;
}

bool read(const QString &path, QString *text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *text = QString::fromUtf8(file.readAll());
    return file.error() == QFileDevice::NoError;
}

QString rememberedName()
{
    return openAppSettings()->value(QStringLiteral("report/reportname")).toString();
}

void rememberName(const QString &name)
{
    openAppSettings()->setValue(QStringLiteral("report/reportname"), name);
}

QString builtInProfileReport(bool english)
{
    const char16_t *russian = uR"(<html><head><meta charset="utf-8"></head>
<body style="font-family: 'DejaVu Sans'; font-size: 9pt">
<p align="center" style="font-size: 8pt">(Предприятие поверитель)</p>
<p align="center" style="font-size: 11pt">______________________________________</p>
<h2 align="center">ПРОТОКОЛ  ПОВЕРКИ ОТ {{Date}}</h2>
{{#DBTip}}
{{^First#}}<p style="page-break-before: always"></p>{{/First#}}
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><th>Тип счетчика</th><th>Uном, В</th><th>Iном, А</th><th>Пер. число, имп/кВт*ч</th><th>Класс точности</th></tr>
<tr><td>{{Тип счетчика}}</td><td>{{Номинальное напряжение}}</td><td>{{Номинальный ток}}</td><td>{{Постоянная счетчика}}</td><td>{{Класс точности}}</td></tr>
</table>
{{#DBIdent}}
{{^First#}}<p style="page-break-before: always"></p>{{/First#}}
<p><b>Номер:</b> {{Номер счетчика}} &nbsp; <b>Изготовитель:</b> {{Изготовитель}} &nbsp; <b>Год выпуска</b> {{Год выпуска}} &nbsp; <b>Адрес</b> {{Адрес}}</p>
{{#DBProfileData}}
<p><b>Дата начала записи профиля:</b> {{Дата начала}}</p>
<table border="1" cellspacing="0" cellpadding="2" width="100%">
<thead><tr><th>№</th><th>Время начала</th><th>Время окончания</th><th>Акт принятая</th><th>Акт выданная</th><th>Реакт. принятая</th><th>Реакт. выданная</th></tr></thead>
{{#DBProfile}}
<tr><td>{{Line#}}</td><td>{{Время начала}}</td><td>{{Время окончания}}</td><td>{{Акт. принятая}}</td><td>{{Акт. выданная}}</td><td>{{Реакт. принятая}}</td><td>{{Реакт. выданная}}</td></tr>
{{/DBProfile}}
</table>
{{/DBProfileData}}
{{/DBIdent}}
{{/DBTip}}
</body></html>
)";
    const char16_t *englishText = uR"(<html><head><meta charset="utf-8"></head>
<body style="font-family: 'DejaVu Sans'; font-size: 9pt">
<p align="center" style="font-size: 8pt">(Verifying company)</p>
<p align="center" style="font-size: 11pt">______________________________________</p>
<h2 align="center">VERIFICATION PROTOCOL OF {{Date}}</h2>
{{#DBTip}}
{{^First#}}<p style="page-break-before: always"></p>{{/First#}}
<table border="1" cellspacing="0" cellpadding="3" width="100%">
<tr><th>Meter type</th><th>Unom, V</th><th>Inom, A</th><th>Constant, imp/kWh</th><th>Accuracy class</th></tr>
<tr><td>{{Meter type}}</td><td>{{Nominal voltage}}</td><td>{{Nominal current}}</td><td>{{Meter constant}}</td><td>{{Accuracy class}}</td></tr>
</table>
{{#DBIdent}}
{{^First#}}<p style="page-break-before: always"></p>{{/First#}}
<p><b>Number:</b> {{Meter number}} &nbsp; <b>Manufacturer:</b> {{Manufacturer}} &nbsp; <b>Year of manufacture</b> {{Year of manufacture}} &nbsp; <b>Address</b> {{Address}}</p>
{{#DBProfileData}}
<p><b>Profile start date:</b> {{Start date}}</p>
<table border="1" cellspacing="0" cellpadding="2" width="100%">
<thead><tr><th>No.</th><th>Start time</th><th>End time</th><th>Act. received</th><th>Act. delivered</th><th>React. received</th><th>React. delivered</th></tr></thead>
{{#DBProfile}}
<tr><td>{{Line#}}</td><td>{{Start time}}</td><td>{{End time}}</td><td>{{Act. received}}</td><td>{{Act. delivered}}</td><td>{{React. received}}</td><td>{{React. delivered}}</td></tr>
{{/DBProfile}}
</table>
{{/DBProfileData}}
{{/DBIdent}}
{{/DBTip}}
</body></html>
)";
    return QString::fromUtf16(english ? englishText : russian);
}

}  // namespace ReportTemplates
