/*
 * Registers a googletest global environment during static initialisation that makes its own
 * HolvikFilterFactory member the FilterFactory instance before any test and clears it afterwards;
 * registeredFilterFactory returns that same member.
 */
#include "filterfactory/filterfactoryenvironment.h"

#include "context/holvikfilterfactory.h"

#include <gtest/gtest.h>

namespace testsupport {

namespace {

class FilterFactoryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { FilterFactory::setInstance(&m_factory); }
    void TearDown() override { FilterFactory::setInstance(nullptr); }

    HolvikFilterFactory m_factory;
};

// Owned by googletest from here on.
FilterFactoryEnvironment* const g_environment =
    static_cast<FilterFactoryEnvironment*>(::testing::AddGlobalTestEnvironment(new FilterFactoryEnvironment));

} // namespace

HolvikFilterFactory& registeredFilterFactory()
{
    return g_environment->m_factory;
}

} // namespace testsupport
