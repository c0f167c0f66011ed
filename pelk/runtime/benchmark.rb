module TARVIK
  class Runtime
    # Runs several callables a number of times each, ranks them by elapsed
    # time and logs the ranking: `benchmark iterations: 1000, a: -> { }, b: -> { }`.
    module Benchmark
      NEEDS_ITERATIONS = "* ERROR: ~benchmark~ needs the number of times to run each candidate: " \
                         "benchmark iterations: 1000, a: -> { ... }, b: -> { ... }"
      NEEDS_CANDIDATES = "* ERROR: ~benchmark~ needs at least one candidate that responds to ~call~: " \
                         "benchmark iterations: 1000, a: -> { ... }, b: -> { ... }"
      TOO_SMALL = "** Average time for experiments were too small. Increase the number of iterations.\n"

      def benchmark_single(iterations, name, proc)
        start = Time.now.to_f
        iterations.times { proc.call }
        time = (Time.now.to_f - start).round(3)
        { name: name, time: time, time_ms: (time * 1000).to_i }
      end

      def benchmark(opts = {})
        iterations = opts[:iterations]
        unless iterations.is_a?(Integer) && iterations > 0
          raise ArgumentError, NEEDS_ITERATIONS
        end

        candidates = opts.select { |key, value| key != :iterations && value.respond_to?(:call) }
        raise ArgumentError, NEEDS_CANDIDATES if candidates.empty?

        caller_line = (caller || [])[0].to_s
        times = candidates.map { |name, callable| benchmark_single(iterations, name, callable) }.sort_by { |r| r[:time] }
        first = times[0]
        second = times[1] || first
        times.each do |result|
          result[:difference_percentage] = if first[:time] == 0 || first[:time] == result[:time]
                                             0
                                           else
                                             ((1 - (first[:time] * 1000) / (result[:time] * 1000)) * 100).round
                                           end
          result[:difference_time] = ((first[:time] - result[:time]) * 1000).round
        end

        too_small = first[:time] + second[:time] == 0
        if too_small
          summary = "\n* BENCHMARK RESULT: inconclusive\n** Caller: #{caller_line}\n** Iterations: #{iterations}\n#{TOO_SMALL}"
          margin_percentage = 0
        else
          summary = "\n* BENCHMARK RESULT: #{first[:name]} is fastest\n** Caller: #{caller_line}\n** Iterations: #{iterations}\n"
          margin_percentage = ((1 - (first[:time] * 1000) / (second[:time] * 1000)) * 100).round
        end
        margin_time = ((first[:time] - second[:time]).abs * 1000).round

        if times.length == 1
          summary = "\n* BENCHMARK RESULT: #{first[:name]} completed in #{first[:time_ms]}ms.\n"
        else
          lines = times.map do |r|
            "*** #{r[:name]}: #{r[:time_ms]}ms (#{r[:difference_percentage]}% #{r[:difference_time].abs}ms)."
          end
          summary += "** Fastest:    #{first[:name]}\n" \
                     "** Second:     #{second[:name]}\n" \
                     "** Margin:     #{margin_percentage}%, #{margin_time}ms (#{first[:time_ms]}ms vs #{second[:time_ms]}ms)\n" \
                     "** Times:\n" + lines.join("\n") + "\n"
        end
        log summary
        { iterations: iterations, first_place: first, second_place: second, difference_time: margin_time,
          difference_percentage: margin_percentage, times: times, too_small_to_measure: too_small }
      end
    end
  end
end
