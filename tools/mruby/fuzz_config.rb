# The engine's VM built for fuzzing (bench/fuzz/run_fuzz.sh): the engine's
# build config as it stands, compiled by clang with libFuzzer's coverage and
# the address and undefined-behaviour sanitizers, so that a fuzz target
# running Ruby in the VM is guided by the paths the VM takes.
MRuby::Lockfile.disable
load File.expand_path('build_config.rb', __dir__)
MRuby.targets['host'].tap do |conf|
  sanitize = %w(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  conf.cc.command = ENV.fetch('FUZZ_CC', 'clang-14')
  conf.cxx.command = ENV.fetch('FUZZ_CXX', 'clang++-14')
  conf.linker.command = ENV.fetch('FUZZ_CXX', 'clang++-14')
  [conf.cc, conf.cxx].each { |c| c.flags << '-O1' << sanitize }
  conf.linker.flags << sanitize
end
