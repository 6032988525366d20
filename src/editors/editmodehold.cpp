/*
 * Counts the holds standing on each parameter in one shared hash: the constructor adds one,
 * release takes one away and turns the mode off only when the count reaches zero.
 */
#include "editors/editmodehold.h"

#include <QHash>

namespace {

// GUI thread only, as the editors are.
QHash<const QObject*, int>& holds()
{
    static QHash<const QObject*, int> counts;
    return counts;
}

} // namespace

EditModeHold::EditModeHold(QObject* parameter, TurnOff turnOff)
    : m_key(parameter)
    , m_parameter(parameter)
    , m_turnOff(std::move(turnOff))
{
    if (m_key)
        ++holds()[m_key];
}

EditModeHold::~EditModeHold()
{
    release();
}

void EditModeHold::release()
{
    if (!m_key)
        return;
    // Clearing the key first makes a second release, and the destructor's, do nothing.
    const QObject* key = std::exchange(m_key, nullptr);
    auto it = holds().find(key);
    const bool last = it == holds().end() || --it.value() <= 0;
    if (it != holds().end() && it.value() <= 0)
        holds().erase(it);
    if (last && m_parameter && m_turnOff)
        m_turnOff();
}

int EditModeHold::holdsOn(const QObject* parameter)
{
    return holds().value(parameter, 0);
}
