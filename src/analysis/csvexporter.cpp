#include "analysis/csvexporter.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <cstdint>
#include <cstring>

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

// An enumeration's integer, read at the width and signedness of its type: Qt would print it
// as a name or as nothing.
qint64 enumerationValue(const QVariant& value)
{
    const QMetaType type = value.metaType();
    const bool isUnsigned = type.flags().testFlag(QMetaType::IsUnsignedEnumeration);
    const void* data = value.constData();
    switch (type.sizeOf()) {
    case 1: {
        uint8_t v;
        std::memcpy(&v, data, 1);
        return isUnsigned ? qint64(v) : qint64(int8_t(v));
    }
    case 2: {
        uint16_t v;
        std::memcpy(&v, data, 2);
        return isUnsigned ? qint64(v) : qint64(int16_t(v));
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, data, 4);
        return isUnsigned ? qint64(v) : qint64(int32_t(v));
    }
    default: {
        int64_t v;
        std::memcpy(&v, data, 8);
        return v;
    }
    }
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
    switch (type.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return fixed3(value.toDouble());
    // Qt prints these as characters: a byte of 8 would be a backspace in the file.
    case QMetaType::UChar:
        return QString::number(value.value<uchar>());
    case QMetaType::Char:
        return QString::number(int(value.value<char>()));
    case QMetaType::SChar:
        return QString::number(value.value<signed char>());
    default:
        break;
    }
    const QMetaType milliseconds = QMetaType::fromType<std::chrono::milliseconds>();
    if (type == milliseconds || QMetaType::canConvert(type, milliseconds))
        return fixed3(double(value.value<std::chrono::milliseconds>().count()) / 1000.0);
    if (type.flags().testFlag(QMetaType::IsEnumeration))
        return QString::number(enumerationValue(value));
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
