# mruby's own test suite on the engine's VM: the engine's build config as it
# stands, with the tests compiled in (tools/mruby/test_mruby.sh).
MRuby::Lockfile.disable
load File.expand_path('build_config.rb', __dir__)
MRuby.targets['host'].enable_test
