#include "analysis/csvexporter.h"

#include "analysis/cellvalues.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace {

const QLocale& numberLocale()
{
    static const QLocale locale = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::OmitGroupSeparator);
        return c;
    }();
    return locale;
}

QString fixed3(double value)
{
    return numberLocale().toString(value, 'f', 3);
}

} // namespace

CSVExporter::CSVExporter(QObject* parent)
    : QObject(parent)
{
}

CSVExporter::~CSVExporter() = default;

QString CSVExporter::escape(const QString& text)
{
    static const QRegularExpression needsQuotes(QStringLiteral("[\"\r\n,]"));
    if (!text.contains(needsQuotes))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CSVExporter::cellText(const QVariant& value)
{
    if (!value.isValid())
        return {};
    const QMetaType type = value.metaType();
    if (type.id() == QMetaType::Double || type.id() == QMetaType::Float)
        return fixed3(value.toDouble());
    if (cellvalues::isDuration(value))
        return fixed3(double(cellvalues::durationMilliseconds(value)) / 1000.0);
    if (const std::optional<qint64> integer = cellvalues::smallIntegerValue(value))
        return QString::number(*integer);
    return escape(value.toString());
}

bool CSVExporter::exportModel(QAbstractItemModel* model, const QString& fileName, const QList<int>& columns)
{
    m_error.clear();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    static const QByteArray kLineEnd = QByteArrayLiteral("\r\n");
    QByteArray line;
    const auto writeLine = [&]() {
        line += kLineEnd;
        const bool written = file.write(line) == line.size();
        line.clear();
        return written;
    };

    QStringList fields;
    fields.reserve(columns.size());
    for (int column : columns)
        fields << escape(model ? model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() : QString());
    line = fields.join(QLatin1Char(',')).toUtf8();
    bool ok = writeLine();

    const int rows = model ? model->rowCount() : 0;
    for (int row = 0; ok && row < rows; ++row) {
        fields.clear();
        for (int column : columns)
            fields << cellText(model->data(model->index(row, column), Qt::DisplayRole));
        line = fields.join(QLatin1Char(',')).toUtf8();
        ok = writeLine();
    }
    if (!ok) {
        m_error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        m_error = file.errorString();
        return false;
    }
    return true;
}
