// Boost.JSON and Boost.URL compiled from their sources, where no compiled
// library of theirs is at hand (the Windows build).
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
