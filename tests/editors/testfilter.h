/*
 * A pass-through ImageFilter whose id, flags and user-filter answer come from its constructor and
 * which keeps no JSON state. parameters() hands out its five public parameter members, so an
 * editor built over it meets one bool, colour, enum, float range and int range.
 */
#pragma once

#include "filters/filterparameterbool.h"
#include "filters/filterparametercolor.h"
#include "filters/filterparameterenum.h"
#include "filters/filterparameterfloatrange.h"
#include "filters/filterparameterintrange.h"
#include "filters/imagefilter.h"

namespace editorstest {

// A filter of any id and flags with one parameter of every kind.
class TestFilter : public ImageFilter
{
public:
    explicit TestFilter(ImageFilterId id = EXPOSURE, FilterFlags flags = {}, bool user = true)
        : ImageFilter(u"test", id)
        , m_flags(flags)
        , m_user(user)
    {
    }

    // Pointers come back in this fixed order; the members are mutable so this const method can
    // hand out non-const pointers.
    QList<FilterParameter*> parameters() const override { return {&flag, &color, &choice, &gain, &count}; }
    PictureData process(const PictureData& in) override { return in; }
    FilterFlags flags() const override { return m_flags; }
    bool isUserFilter() const override { return m_user; }
    QJsonObject paramsToJson() const override { return {}; }
    // Accepts any JSON and changes nothing, so loading always reports success.
    bool paramsFromJson(const QJsonObject&) override { return true; }

    mutable FilterParameterBool flag{u"Flag", false};
    mutable FilterParameterColor color{u"Color", Qt::white};
    // Three choices keyed 0 to 2, starting on 0.
    mutable FilterParameterEnum choice{u"Choice", 0, {{0, QStringLiteral("Zero")}, {1, QStringLiteral("One")}, {2, QStringLiteral("Two")}}};
    mutable FilterParameterFloatRange gain{u"Gain", 0.5f, 0.0f, 2.0f, 0.1f};
    mutable FilterParameterIntRange count{u"Count", 10, 0, 100};

private:
    FilterFlags m_flags;
    bool m_user;
};

} // namespace editorstest
