module TARVIK
  class Runtime
    # Benchmarks for game code. Not built yet.
    module Benchmark
    end
  end
end
