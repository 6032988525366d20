/*
 * Holds the resize target's width, height, ratio and aspect lock under the parameter's mutex. Each
 * setter stores only on a change and then emits its own signal, and each of the four signals also
 * fires updated directly on the same thread. completeFrom is the processing thread's entry: in one
 * locked step it fills unset fields from the picture and caps oversized sides, then announces what
 * it changed after unlocking. reset returns all four to their unset state.
 */
#include "filters/resizefiltersizeparam.h"

#include <QDebug>

#include <cmath>

ResizeFilterSizeParam::ResizeFilterSizeParam(QStringView name)
    : FilterParameter(name)
{
    connect(this, &ResizeFilterSizeParam::arLockedChanged, this, &FilterParameter::updated, Qt::DirectConnection);
    connect(this, &ResizeFilterSizeParam::heightChanged, this, &FilterParameter::updated, Qt::DirectConnection);
    connect(this, &ResizeFilterSizeParam::widthChanged, this, &FilterParameter::updated, Qt::DirectConnection);
    connect(this, &ResizeFilterSizeParam::arChanged, this, &FilterParameter::updated, Qt::DirectConnection);
}

double ResizeFilterSizeParam::ar() const
{
    return load(m_ar);
}

bool ResizeFilterSizeParam::arLocked() const
{
    return load(m_arLocked);
}

int ResizeFilterSizeParam::width() const
{
    return load(m_width);
}

int ResizeFilterSizeParam::height() const
{
    return load(m_height);
}

void ResizeFilterSizeParam::setAr(double ar)
{
    // A NaN on either side counts as a change, so setting NaN always stores and emits.
    const auto differs = [](double a, double b) { return a != b || std::isnan(a) || std::isnan(b); };
    if (storeIfChanged(m_ar, ar, differs))
        emit arChanged(ar);
}

void ResizeFilterSizeParam::setArLocked(bool locked)
{
    if (storeIfChanged(m_arLocked, locked, [](bool a, bool b) { return a != b; }))
        emit arLockedChanged(locked);
}

void ResizeFilterSizeParam::setWidth(int width)
{
    if (storeIfChanged(m_width, width, [](int a, int b) { return a != b; }))
        emit widthChanged(width);
}

void ResizeFilterSizeParam::setHeight(int height)
{
    if (storeIfChanged(m_height, height, [](int a, int b) { return a != b; }))
        emit heightChanged(height);
}

QSize ResizeFilterSizeParam::completeFrom(QSize input)
{
    bool arSet = false;
    bool widthSet = false;
    bool heightSet = false;
    bool capped = false;
    double ar;
    QSize target;
    {
        QMutexLocker lock(&m_mutex);
        // The ratio is height over width: a 1920 by 1080 input gives 1080 / 1920 = 0.5625.
        if (m_ar == 0.0) {
            m_ar = double(input.height()) / double(input.width());
            arSet = true;
        }
        // A side of 0 or less stands for the input's; a width of -1 on a 1280 by 720 picture
        // becomes 1280.
        if (m_width <= 0) {
            m_width = input.width();
            widthSet = true;
        }
        if (m_height <= 0) {
            m_height = input.height();
            heightSet = true;
        }
        // Capping comes after filling, so a 20000-pixel-wide input also ends at 16384. The cap is
        // stored, so the next picture finds 16384 and neither warns nor emits again.
        if (m_width > kMaxSide) {
            m_width = kMaxSide;
            widthSet = capped = true;
        }
        if (m_height > kMaxSide) {
            m_height = kMaxSide;
            heightSet = capped = true;
        }
        ar = m_ar;
        target = QSize(m_width, m_height);
    }
    // The warning and the signals use the local copies taken under the lock, so they report
    // exactly what this call stored even if another thread writes meanwhile.
    if (capped)
        qWarning() << "resize target capped to" << target.width() << "x" << target.height() << "(at most"
                   << kMaxSide << "per side)";
    if (arSet)
        emit arChanged(ar);
    if (widthSet)
        emit widthChanged(target.width());
    if (heightSet)
        emit heightChanged(target.height());
    return target;
}

void ResizeFilterSizeParam::reset()
{
    {
        QMutexLocker lock(&m_mutex);
        // With ar and both sides back at 0, the next completeFrom fills them from whichever
        // picture comes next.
        m_arLocked = true;
        m_ar = 0.0;
        m_width = 0;
        m_height = 0;
    }
    emit arLockedChanged(true);
    emit arChanged(0.0);
    emit widthChanged(0);
    emit heightChanged(0);
}

void ResizeFilterSizeParam::valueToJson(QJsonObject& out) const
{
    QMutexLocker lock(&m_mutex);
    out.insert(QStringLiteral("ar"), m_ar);
    out.insert(QStringLiteral("arLocked"), m_arLocked);
    out.insert(QStringLiteral("height"), m_height);
    out.insert(QStringLiteral("width"), m_width);
}

bool ResizeFilterSizeParam::valueFromJson(const QJsonObject& in)
{
    const std::optional<double> ar = readJsonDouble(in, QStringLiteral("ar"));
    const std::optional<bool> arLocked = readJsonBool(in, QStringLiteral("arLocked"));
    const std::optional<int> height = readJsonInt(in, QStringLiteral("height"));
    const std::optional<int> width = readJsonInt(in, QStringLiteral("width"));
    // A missing or mistyped key rejects the object before any setter runs, so a partial object
    // leaves all four fields as they were.
    if (!ar || !arLocked || !height || !width)
        return false;
    // Each setter emits on its own, so a listener may see the new ratio while the width and height
    // are still the old ones.
    setAr(*ar);
    setArLocked(*arLocked);
    setHeight(*height);
    setWidth(*width);
    return true;
}
