module TARVIK
  # Method tracing: `trace!(obj)` wraps every own method of the object's
  # class so each call is written to "logs/trace.txt" with its arguments,
  # nesting and duration. Every reload and every reset undoes it.
  module Trace
    TRACE_FILE = "logs/trace.txt"
    UNTRACED_HINT = "Add trace!(SOMEOBJECT) to the top of ~tick~ and this file will be populated with invocation information.\n"
    FLUSHED = "(Trace info flushed!)"
    ORIGINAL_PREFIX = "__trace_original_"
    OWN_PREFIX = "__trace_"
    SLOW_CALL_MS = 10
    # Both the file and the pieces waiting for it stay bounded however long a game runs traced.
    MAX_PENDING_PIECES = 20_000
    MAX_FILE_BYTES = 4 * 1024 * 1024
    TRUNCATED = "(Earlier trace info was dropped: logs/trace.txt reached its size limit.)\n"
    # Wrapping these would change how the engine and the VM themselves work.
    REFUSED_CLASSES = [Object, BasicObject, Module, Class, Kernel, String, Symbol, Integer, Float, Numeric, Array,
                       Hash, NilClass, TrueClass, FalseClass, Proc, Range, Exception, Comparable, Enumerable].freeze
    REFUSED = "* ERROR: ~trace!~ refuses to trace the core class %s; trace an object of your own class instead."
    IGNORED_METHODS = [
      :define_singleton_method, :raise_immediately, :instance_of?, :raise_with_caller, :initialize_copy,
      :class_defined?, :instance_variable_get, :format, :purge_class, :instance_variable_defined?,
      :metadata_object_id, :instance_variable_set, :__printstr__, :instance_variables, :is_a?, :p, :kind_of?, :==,
      :log_once, :protected_methods, :log_once_info, :private_methods, :open, :!=, :initialize, :object_id, :Hash,
      :methods, :tick, :!, :respond_to?, :yield_self, :send, :instance_eval, :then, :__method__, :__send__,
      :log_print, :dig, :itself, :log_info, :remove_instance_variable, :raise, :public_methods, :instance_exec,
      :gets, :local_variables, :tap, :__id__, :class, :singleton_class, :block_given?, :_inspect, :puts,
      :global_variables, :getc, :iterator?, :hash, :to_enum, :printf, :frozen?, :print, :original_puts, :srand,
      :freeze, :rand, :extend, :eql?, :equal?, :sprintf, :clone, :dup, :to_s, :primitive_determined?, :inspect,
      :primitive?, :help, :__object_methods__, :proc, :__custom_object_methods__, :Float, :enum_for,
      :__supports_ivars__?, :nil?, :fast_rand, :or, :and, :__caller_without_noise__,
      :__tarvik_ruby_string_contains_source_file_path__?, :__pretty_print_exception__,
      :__tarvik_ruby_source_files__, :String, :log, :Array, :putsc, :Integer, :===, :here,
      :raise_error_with_kind_of_okay_message, :better_instance_information, :lambda, :fail, :method_missing,
      :__case_eqq, :caller, :raise_method_missing_better_error, :require, :singleton_methods, :!~, :loop,
      :numeric_or_default, :`, :state, :inputs, :outputs, :args=, :grid, :tarvik, :pelk, :args, :passes, :tick,
      :grep_source, :grep_source_file, :numeric_or_default, :f_or_default, :s_or_default, :i_or_default,
      :comment, :primitive_marker, :xrepl, :repl
    ].freeze

    @traced_classes = []

    class << self
      def traced_classes
        @traced_classes
      end

      def trace!(instance = nil)
        $trace_history ||= []
        $trace_enabled = true
        $trace_call_depth ||= 0
        $trace_performance = Hash.new { |hash, key| hash[key] = { min: 100_000, max: 0, avg: 0, sum: 0, count: 0 } }
        flush_trace
        instance = $top_level if instance.nil?
        klass = instance.class
        return if @traced_classes.include?(klass)
        raise format(REFUSED, klass) if refused_class?(klass)

        klass.send(:attr_accessor, :__trace_call_depth__) unless klass.method_defined?(:__trace_call_depth__)
        methods_of(klass).each { |m| wrap_method(klass, m) }
        mark_class_as_traced!(klass)
      end

      # The top level (an Object) is traced for the game's own methods only.
      def refused_class?(klass)
        klass != Object && REFUSED_CLASSES.include?(klass)
      end

      def methods_of(klass)
        own = klass.instance_methods(false)
        own -= engine_object_methods if klass == Object
        filter_methods_to_trace(own)
      end

      # Object's methods before any game file loaded: the engine's, never traced.
      def remember_engine_object_methods
        @engine_object_methods ||= Object.instance_methods(false)
      end

      def engine_object_methods
        @engine_object_methods || []
      end

      def mark_class_as_traced!(klass)
        @traced_classes << klass
      end

      def trace_method_name_for(m)
        "#{ORIGINAL_PREFIX}#{m}__"
      end

      def filter_methods_to_trace(methods)
        methods.reject { |m| m.to_s.start_with?(OWN_PREFIX) || IGNORED_METHODS.include?(m) }
      end

      # Blocks and keyword arguments reach the wrapped method as they were given.
      def wrap_method(klass, m)
        original = trace_method_name_for(m).to_sym
        klass.send(:alias_method, original, m)
        append("Tracing #{m} on #{klass}.\n")
        klass.send(:define_method, m) do |*args, **kwargs, &block|
          if kwargs.empty?
            TARVIK::Trace.traced_call(self, m, original, args) { send(original, *args, &block) }
          else
            TARVIK::Trace.traced_call(self, m, original, args + [kwargs]) { send(original, *args, **kwargs, &block) }
          end
        end
      end

      # A call made while the trace itself is writing (an argument's
      # `inspect` that calls a traced method, say) runs untraced.
      def traced_call(receiver, m, original, args)
        return yield if @inside_trace

        tracer = receiver
        depth = tracer.__trace_call_depth__ || 0
        tab = " " * (8 * depth)
        depth += 1
        tracer.__trace_call_depth__ = depth
        $trace_call_depth = depth
        argument_text = quietly { args.to_s[1..-2].to_s }
        append("\n  #{tab}#{m}(#{argument_text})")
        $last_method_traced = original
        $trace_history << [m, argument_text]
        start = Time.now.to_f
        begin
          result = yield
        rescue Exception => e
          depth = tracer.__trace_call_depth__.to_i - 1
          depth = 0 if depth < 0
          tracer.__trace_call_depth__ = depth
          append("\n #{tab} failed: #{m}")
          append("\n #{tab}         #{e.message}\n") if depth == 0
          $trace_call_depth = 0
          flush_trace(true)
          raise e
        end
        t = ((Time.now.to_f - start) * 1000).round(2)
        record_time(receiver.class, m, t)
        depth = tracer.__trace_call_depth__.to_i - 1
        depth = 0 if depth < 0
        tracer.__trace_call_depth__ = depth
        $trace_call_depth = depth
        append("\n #{tab} #{t > SLOW_CALL_MS ? '!!! ' : ''}#{t}ms success: #{m}")
        if depth == 0
          append("\n")
          $trace_history.clear
        end
        result
      end

      def quietly
        @inside_trace = true
        yield
      ensure
        @inside_trace = false
      end

      def record_time(klass, m, t)
        entry = $trace_performance["#{klass}##{m}"]
        entry[:min] = t if t < entry[:min]
        entry[:max] = t if t > entry[:max]
        entry[:count] += 1
        entry[:sum] += t
        entry[:avg] = entry[:sum] / entry[:count].to_f
      end

      def append(piece)
        $trace_puts ||= []
        # The older half goes at once, so a long run drops pieces in rare batches.
        $trace_puts = $trace_puts[(MAX_PENDING_PIECES / 2).to_i..-1] if $trace_puts.length >= MAX_PENDING_PIECES
        $trace_puts << piece
      end

      def untrace_classes!
        @traced_classes.each do |klass|
          klass.send(:remove_method, :__trace_call_depth__) if klass.method_defined?(:__trace_call_depth__)
          klass.send(:remove_method, :__trace_call_depth__=) if klass.method_defined?(:__trace_call_depth__=)
          klass.instance_methods(false).each do |m|
            next unless m.to_s.start_with?(ORIGINAL_PREFIX)

            name = m.to_s[ORIGINAL_PREFIX.length..-3].to_sym
            klass.send(:alias_method, name, m)
            klass.send(:remove_method, m)
          end
        end
        $last_method_traced = nil
        @traced_classes.clear
        $trace_enabled = false
        $trace_puts = []
        $trace_history = []
        $tarvik.write_file_root(TRACE_FILE, UNTRACED_HINT) if $tarvik && !$tarvik.production
      end

      def flush_trace(pad_with_newline = false)
        $trace_puts ||= []
        puts FLUSHED
        unless $trace_puts.empty?
          text = ($trace_puts.join.strip + "\n" + trace_times_string + "\n").strip
          text = "\n" + text if pad_with_newline
          write_bounded(text)
        end
        $trace_puts = []
      end

      # The file restarts once it would pass its limit, so a long traced run cannot fill the disk.
      def write_bounded(text)
        return unless $tarvik

        @trace_file_bytes ||= 0
        if @trace_file_bytes + text.bytesize > MAX_FILE_BYTES
          @trace_file_bytes = 0
          $tarvik.write_file_root(TRACE_FILE, TRUNCATED)
          text = text.byteslice(0, MAX_FILE_BYTES - TRUNCATED.bytesize) if text.bytesize > MAX_FILE_BYTES - TRUNCATED.bytesize
        end
        @trace_file_bytes += text.bytesize
        $tarvik.append_file_root(TRACE_FILE, text)
      end

      def trace_times_string
        stats = $trace_performance || {}
        stats.keys.sort_by { |key| -stats[key][:avg] }.map do |key|
          v = stats[key]
          "#{key}: #{v[:sum].round(2)}/#{v[:count]} #{v[:min]}ms min, #{v[:avg].round(2)}ms avg, #{v[:max]}ms max"
        end.join("\n")
      end
    end
  end
end
