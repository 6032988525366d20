#pragma once

class HolvikFilterFactory;

// Test executables that link holvik_testsupport_filterfactory have the program's filter factory
// registered for their whole run, as the program registers it: menus name filters and chains
// copy themselves through it.
namespace testsupport {

// The registered factory, for tests that give it the context it makes filters for.
HolvikFilterFactory& registeredFilterFactory();

} // namespace testsupport
