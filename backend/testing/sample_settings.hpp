// Settings that point the backend at in-process sample servers.
#ifndef TROVELLA_TESTING_SAMPLE_SETTINGS_HPP
#define TROVELLA_TESTING_SAMPLE_SETTINGS_HPP

#include "config/app_config.hpp"
#include "sample_servers/sample_servers.hpp"

namespace trovella::testing {

config::AppConfig settings_for(sample::SampleServers& servers);

}  // namespace trovella::testing

#endif
