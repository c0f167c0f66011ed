# Every object gets the small helpers games lean on (`or`, `numeric_or_default`,
# `ivar`, the class macros) and the engine's diagnostics: an unknown method
# raises a report with suggestions instead of the VM's one-line error, and
# the runtime turns a failed tick into an org-style exception report.
#
# The diagnostics live in this file on purpose: call-stack lines from a file
# named "object.rb" are engine noise that `__caller_without_noise__` drops.
module TARVIK
  # Fixed texts and name lists of the Object extensions. They live here, not
  # in Object, where every constant would be a top-level name a game could
  # overwrite.
  module ObjectConstants
    # Methods every object has; left out of `help` and of completion lists.
    OBJECT_METHODS = [
      :define_singleton_method, :purge_class, :instance_of?, :raise_with_caller, :initialize_copy,
      :instance_variable_get, :format, :instance_variable_defined?, :instance_variable_set, :__printstr__,
      :instance_variables, :is_a?, :p, :kind_of?, :"==", :protected_methods, :private_methods, :help, :open,
      :"!=", :initialize, :object_id, :include, :Hash, :methods, :"!", :respond_to?, :yield_self, :send,
      :instance_eval, :then, :__method__, :custom_methods, :public_methods, :dig, :itself,
      :remove_instance_variable, :__id__, :raise, :instance_exec, :gets, :__send__, :local_variables, :tap,
      :class, :singleton_class, :defaults, :block_given?, :_inspect, :puts, :global_variables, :getc, :iterator?,
      :hash, :to_enum, :printf, :frozen?, :print, :srand, :freeze, :rand, :extend, :eql?, :equal?, :sprintf,
      :clone, :dup, :to_s, :piano_button, :inspect, :proc, :private, :available_notes, :Float, :protected, :tick,
      :render_score, :public, :enum_for, :__supports_ivars__?, :nil?, :fast_rand, :or, :and,
      :__caller_without_noise__, :__tarvik_ruby_string_contains_source_file_path__?, :__pretty_print_exception__,
      :__tarvik_ruby_source_files__, :String, :Array, :putsc, :render, :Integer, :queue_click_feedback, :here,
      :raise_method_missing_better_error, :input_mouse, :define_method, :method_missing, :lambda, :"===", :fail,
      :require, :__case_eqq, :caller, :numeric_or_default, :"!~", :calc, :class_defined?, :singleton_methods,
      :"`", :loop, :__object_methods__, :__custom_object_methods__, :"<", :"<=", :"<=>", :">", :">=", :__to_int,
      :__to_str, :alias_method, :ancestors, :append_features, :attr, :attr_accessor, :attr_reader, :attr_writer,
      :better_instance_information, :class_eval, :class_exec, :class_variable_defined?, :class_variable_get,
      :class_variable_set, :class_variables, :comment, :const_defined?, :const_get, :const_missing, :const_set,
      :constants, :eval, :exit, :extend_object, :extended, :f_or_default, :i_or_default, :include?, :included,
      :included_modules, :instance_method, :instance_methods, :log, :log_important, :log_info, :log_once,
      :log_once_info, :log_print, :metadata_object_id, :method, :method_defined?, :method_removed, :module_eval,
      :module_exec, :module_function, :name, :original_puts, :prepend, :prepend_features, :prepended,
      :primitive_marker, :raise_error_with_kind_of_okay_message, :raise_immediately, :remove_class_variable,
      :remove_const, :remove_method, :repl, :s_or_default, :serialize, :singleton_class?, :singleton_method,
      :sleep, :trace!, :undef_method, :usleep, :xrepl, :associate, :better_class_hierarchy_information, :id,
      :ios, :ios=, :log_black, :log_blue, :log_bright_black, :log_bright_blue, :log_bright_cyan,
      :log_bright_green, :log_bright_magenta, :log_bright_red, :log_bright_white, :log_bright_yellow, :log_cyan,
      :log_green, :log_magenta, :log_red, :log_reset_color, :log_white, :log_with_color, :log_yellow, :metadata,
      :metadata=, :autocomplete_methods, :attributes, :log_error
    ]

    ENGINE_SOURCE_FILES = ["object.rb", "layout.rb", "layout_juiced.rb", "pelk.rb"]

    TARVIK_ARGS_DEPRECATED = "* ERROR: tarvik_args has been deprecated for the better named class macro: " \
                             "attr_tarvik.\n** BACKTRACE:\n"
    PURGE_CLASS_NEEDS_A_SYMBOL = "* ERROR:\nPurge class requires a symbol.\n\n"
    UNDEFINED_ARGS = "* ERROR:\nUndefined method args for %s. Did you forget to pass in args as a parameter?\n\n"
    UNDEFINED_TOP_LEVEL_METHOD = "* ERROR:\nUndefined method %s for %s.\n\n"
    MULTIPLICATION_ON_ENUMERABLE = "* ERROR:\nYou attempted to do multiplication on %s. This construct\n" \
                                   "doesn't support multiplication. What's interesting is the\n" \
                                   "arguments sent is Enumerable... which implies that you probably\n" \
                                   "ment to send \"spat args\", but are missing a comma. Look for a\n" \
                                   "splat operator next to the following instance:\n%s.\n\n"
    DOCUMENTATION_NOT_FOUND = "* ERROR:\nUnable to find documentation named %s on either the instance %s " \
                              "or the class %s.\n\n"
    NO_ARGUMENT_LINES = "with args\n  []\n"
    HELP_FOR_OBJECT = "\nType $tarvik.help into the console.\n"
    HELP_NOT_CUSTOMIZED = "\nCustomized help is not available for type [%s]. But, here are a list of methods " \
                          "that are available to invoke:\n\n%s\n\nIf the methods above don't provide you what " \
                          "you need, you should contact Halvane about fleshing this out a bit more.\n"
    TO_S_NOT_HELPFUL = "The .to_s function for type [%s] probably doesn't look too helpful. Trying calling the .help " \
                       "function or .docs function. %s"
    HELP_CONTRACT_DEPRECATED = "* WARNING: ~__help_contract_implementation~ is deprecated use " \
                               "~__help_contract_implementation__~."
    TRACE_EXPORTED = "Trace data exported to logs/trace.txt."
  end
end

class Object
  # ------------------------------------------------------------------
  # Class macros
  # ------------------------------------------------------------------

  # The names given to attr_accessor, so tools (the serialisation help,
  # `attributes`) can list a class's properties in declaration order.
  def self.attr_accessor(*names)
    list = (@__attributes__ ||= [])
    names.each { |name| list << name unless list.include?(name) }
    super
  end

  def self.attr(*names)
    names.each { |name| attr_accessor(name) }
    nil
  end

  def self.attributes
    @__attributes__ || []
  end

  def self.attr_tarvik
    include AttrTARVIK
  end

  # The sprite and rect mix-ins belong to the primitive model, which loads
  # after this file: they are looked up when a class asks for them.
  def self.attr_sprite
    include Object.const_get(:AttrSprite)
  end

  def self.attr_rect
    include Object.const_get(:AttrRect)
  end

  def self.tarvik_args
    raise TARVIK::ObjectConstants::TARVIK_ARGS_DEPRECATED + (caller || []).join("\n")
  end

  def attr_tarvik
    __include_into_class__(AttrTARVIK)
  end

  def attr_sprite
    __include_into_class__(Object.const_get(:AttrSprite))
  end

  def attr_rect
    __include_into_class__(Object.const_get(:AttrRect))
  end

  def __include_into_class__(mod)
    return nil if is_a?(mod)

    self.class.include(mod)
  end

  # ------------------------------------------------------------------
  # Small helpers
  # ------------------------------------------------------------------

  # The native iteration helpers (each_send, ...).
  def fn
    ::Fn
  end

  def purge_class(symbol)
    symbol = symbol.to_sym if symbol.is_a?(String)
    raise TARVIK::ObjectConstants::PURGE_CLASS_NEEDS_A_SYMBOL unless symbol.is_a?(Symbol)
    return nil unless Object.const_defined?(symbol)

    Object.send(:remove_const, symbol)
  end

  def or(other)
    self ? self : other
  end

  def and(other)
    self ? other : self
  end

  def __supports_ivars__?
    true
  end

  # One of the hundredths 0.00 .. 1.00, picked from a list made once and
  # reshuffled before every pick.
  def fast_rand
    return rand unless self

    numbers = (@@__fast_rand_numbers__ ||= (0..100).map { |i| (i / 100.0).round(2) })
    numbers.shuffle!
    numbers[0]
  end

  def numeric_or_default(default = 0)
    is_a?(Numeric) ? self : default
  end

  def f_or_default(default = 0)
    is_a?(Numeric) ? to_f : default
  end

  def i_or_default(default = 0)
    is_a?(Numeric) ? to_i : default
  end

  def s_or_default(default = "")
    self ? to_s : default
  end

  # Files are loaded asynchronously by the runtime: the syntax is checked
  # now, the file runs at the start of the next step.
  def require(file)
    $tarvik.require(file)
  end

  def __object_methods__
    TARVIK::ObjectConstants::OBJECT_METHODS
  end

  def __custom_object_methods__
    (methods - TARVIK::ObjectConstants::OBJECT_METHODS).reject { |name| name.to_s.start_with?("__") }.sort
  end

  def autocomplete_methods
    __custom_object_methods__ - Object.methods
  end

  def primitive_marker
    nil
  end

  def metadata_object_id
    object_id
  end

  def id
    nil
  end

  def comment
    nil
  end

  # `xrepl` switches a `repl` block off without deleting it.
  def xrepl
    nil
  end

  def associate(hash = nil)
    to_hash.merge(hash || {})
  end

  def ivar(name)
    instance_variable_get("@#{name}")
  end

  def ivar!(name, value)
    instance_variable_set("@#{name}", value)
  end

  def into(other)
    other << self
  end

  def hmap(opts = {})
    opts
  end

  def pretty_print(o)
    $fn.pretty_print(o)
  end

  def pretty_format(o)
    $fn.pretty_format(o)
  end

  def trace!(instance = nil)
    TARVIK::Trace.trace!(instance || self)
  end

  # Code in "repl.rb" runs in a bare object, then the console closes.
  def repl(&block)
    repl_silent(&block)
    __set_console_command__("$tarvik.console.close", :repl_rb)
    nil
  end

  def repl_silent(&block)
    BareDefinitionsContainer.new.instance_eval(&block)
  end

  # Before the runtime and its console exist there is no prompt to fill.
  def __set_console_command__(command, reason = nil)
    return nil unless $tarvik && $tarvik.respond_to?(:console)

    console = $tarvik.console
    console.set_command(command, reason) if console
    nil
  end

  # ------------------------------------------------------------------
  # Reports for missing methods
  # ------------------------------------------------------------------

  def method_missing(name, *args, &block)
    method_missing_core(name, *args, &block)
  end

  def method_missing_core(name, *args, &block)
    docs_name = __docs_method_name__(name)
    if docs_name == :docs ||
       (docs_name.to_s.include?("docs_") && (respond_to?(docs_name) || self.class.respond_to?(docs_name)))
      return __send_docs__(name, docs_name, *args, &block)
    end

    if name == :* && !args.empty? && args[0].is_a?(Enumerable)
      raise format(TARVIK::ObjectConstants::MULTIPLICATION_ON_ENUMERABLE, self.class, better_instance_information)
    end

    if self.class == Object
      __set_console_command__("$tarvik.grep_source [\".#{name}\", '']")
      raise format(TARVIK::ObjectConstants::UNDEFINED_ARGS, self) if name == :args

      raise format(TARVIK::ObjectConstants::UNDEFINED_TOP_LEVEL_METHOD, name, self)
    end

    raise_method_missing_better_error(name, *args, &block)
  end

  def __docs_method_name__(name)
    return :docs_search if name == :doc_search
    return :docs if name == :doc

    name.to_s.gsub("doc_", "docs_").to_sym
  end

  # A documentation call goes to the object, else to its class. The object
  # is only asked again under a different name: under the same name it is
  # what brought us here, whatever respond_to? claims.
  def __send_docs__(name, docs_name, *args, &block)
    return send(docs_name, *args, &block) if docs_name != name && respond_to?(docs_name)

    klass = self.class
    return klass.send(docs_name, *args, &block) if !klass.equal?(self) && klass.respond_to?(docs_name)

    raise format(TARVIK::ObjectConstants::DOCUMENTATION_NOT_FOUND, docs_name, self, klass.name)
  end

  # Building the report calls `inspect` and the runtime; if either of them
  # misses a method in turn, that inner miss gets the VM's plain error, so a
  # broken `inspect` cannot send the report into itself.
  def raise_method_missing_better_error(name, *args, &block)
    if $__method_missing_report_in_progress__
      raise NoMethodError.new("undefined method '#{name}'", name)
    end

    text = nil
    begin
      $__method_missing_report_in_progress__ = true
      text = __method_missing_report__(name, args)
    rescue StandardError => e
      raise_error_with_kind_of_okay_message(e, name, *args)
    ensure
      $__method_missing_report_in_progress__ = false
    end
    raise RuntimeError, text.strip
  end

  def __method_missing_report__(name, args)
    suggestions = __did_you_mean__(name)
    suggestions = "** Did you mean?\n#{suggestions}" unless suggestions.strip.empty?
    # A disarmed nil hands its unknown methods to the class NIL: the report
    # is about nil, not about a class.
    stands_for_nil = equal?(NIL)
    class_name = stands_for_nil ? "NilClass" : self.class.name
    inspected = stands_for_nil ? "nil" : inspect
    text = if is_a?(ValueType)
             "* ERROR - :#{name} method missing on ~#{class_name}~.\n" \
             "The method\n" \
             "  :#{name}\n" \
             "with args\n" \
             "  #{args}\n" \
             "doesn't exist on #{inspected}.\n" \
             "\n" \
             "#{suggestions}\n"
           else
             "* ERROR - :#{name} method missing on ~#{class_name}~.\n" \
             "The method named\n" \
             "  :#{name}\n" \
             "with args\n" \
             "  #{args}\n" \
             "doesn't exist on\n" \
             "  #{better_class_hierarchy_information}.\n" \
             "#+begin_src ~#{class_name}#inspect~\n" \
             "#{inspected}\n" \
             "#+end_src ~#{class_name}#inspect~ for :#{name} method missing on ~#{class_name}~\n" \
             "\n" \
             "#{suggestions}\n"
           end
    text.gsub(TARVIK::ObjectConstants::NO_ARGUMENT_LINES, "")
  end

  # The runtime knows the method names; before it exists there are no suggestions.
  def __did_you_mean__(name)
    return "" unless $tarvik && $tarvik.respond_to?(:grep_did_you_mean)

    $tarvik.grep_did_you_mean(self, name, "*** ").to_s
  end

  def raise_error_with_kind_of_okay_message(e, name, *args)
    text = begin
      "* ERROR:\n" \
      "** method_missing: #{name}\n" \
      "** instance:       #{self}\n" \
      "** on class:       #{self.class}\n" \
      "** with modules:   #{self.class.included_modules}\n" \
      "** with values:    #{self}\n" \
      "** given args:     #{args}\n" \
      "** exception:      #{e}\n" \
      "** backtrace:\n" \
      "#{(e.backtrace || []).join("\n")}\n"
    rescue StandardError => inner
      raise inner, "#{e}, #{name}, #{args}"
    end
    raise e, text
  end

  def better_instance_information
    "#{self} #{self.class}"
  end

  # The classes worth naming in a report: the object's class first, then
  # what it (or its singleton, for extended objects) mixes in, without the
  # engine's own and the root classes. Anonymous entries (the singleton
  # itself) have no name to show and are left out.
  def better_class_hierarchy_information
    return [NilClass] if equal?(NIL)
    return [Kernel] if equal?(Kernel)

    chain = is_a?(Module) ? [self] + ancestors : __singleton_ancestors__
    kept = chain.reject do |klass|
      text = klass.name
      text.nil? || ["TARVIK::", "Deprecated", "Kernel", "Object", "BasicObject"].any? { |word| text.include?(word) }
    end
    ([self.class] + kept).uniq
  end

  def __singleton_ancestors__
    klass = singleton_class
    klass ? [klass] + klass.ancestors : self.class.ancestors
  rescue StandardError
    self.class.ancestors
  end

  # ------------------------------------------------------------------
  # The exception report
  # ------------------------------------------------------------------

  # Called by the runtime (on itself) with what the game's tick raised.
  def __pretty_print_exception__(e, inner_exception = nil)
    class_info = is_a?(TARVIK) || is_a?(TARVIK::Runtime) ? "" : "\n#{self.class}"
    inner_text = inner_exception ? "#{inner_exception}\n" : nil
    traced = $last_method_traced
    text = if e.to_s.include?("uninitialized constant") && __reloads_pending__?
             TARVIK::Help.require_order_exception(e)
           elsif inner_exception
             "* EXCEPTION:\n#{e}\n* INNER EXCEPTION: #{inner_text}#{class_info}"
           elsif __exception_right_after_reset__?
             TARVIK::Help.reset_exception(e, __caller_to_org__("Backtrace ~$tarvik.reset~ last invocation:",
                                                                $tarvik.last_reset_caller))
           elsif traced
             "* ERROR:\n#{e}\n" \
             "** Method: #{traced.to_s.gsub("trace_original_", "").gsub("__", "")}\n" \
             "** Call Stack:\n" +
               ($trace_history || []).map { |v| "*** #{v[0]}(#{v[1]})" }.join("\n") + "\n"
           elsif class_info.empty? && !e.to_s.multiline?
             "* EXCEPTION: #{e}\n#{e.__backtrace_to_org__}"
           else
             "* EXCEPTION:\n#{e}#{class_info}\n#{e.__backtrace_to_org__}"
           end
    log("#{text.rstrip} (#{Kernel.global_tick_count})")
    log_info(TARVIK::ObjectConstants::TRACE_EXPORTED) if traced
    text
  end

  def __reloads_pending__?
    return false unless $tarvik && $tarvik.respond_to?(:reload_history_pending)

    pending = $tarvik.reload_history_pending
    !pending.nil? && !pending.empty?
  end

  # `$tarvik.reset` inside tick does not stop the rest of the tick, which
  # then meets a state that is gone: worth its own explanation.
  def __exception_right_after_reset__?
    return false unless $tarvik && $tarvik.respond_to?(:last_reset_global_at)

    reset_at = $tarvik.last_reset_global_at
    return false if reset_at == -1

    ($tarvik.last_tick_exception_global_at - reset_at).abs <= 2
  end

  def __caller_to_org__(title, kaller)
    "* #{title}\n" + (kaller || []).map { |entry| "** #{entry}" }.join("\n")
  end

  def __tarvik_ruby_source_files__
    return [] unless __supports_ivars__?

    TARVIK::ObjectConstants::ENGINE_SOURCE_FILES
  end

  def __tarvik_ruby_string_contains_source_file_path__?(line)
    __tarvik_ruby_source_files__.any? { |file| line.to_s.include?(file) }
  end

  def __caller_without_noise__
    lines = caller
    return "" if lines.nil?

    lines.reject { |line| __tarvik_ruby_string_contains_source_file_path__?(line) }
  end

  # ------------------------------------------------------------------
  # Raising with context
  # ------------------------------------------------------------------

  def raise_immediately(e, m, *args)
    puts(e.to_s.rstrip) if e
    text = "** value: #{self}\n** type: #{self.class}\n** method: :#{m}\n** args: #{args}\n** docs: $tarvik.docs.#{m}\n"
    raise(e ? e.exception(text) : RuntimeError.new(text))
  end

  def raise_with_caller(e, inner_exception = nil)
    log(inner_exception) if inner_exception
    raise e
  end

  # ------------------------------------------------------------------
  # Help, text forms and documentation
  # ------------------------------------------------------------------

  def help
    return TARVIK::ObjectConstants::HELP_FOR_OBJECT if self.class == Object

    format(TARVIK::ObjectConstants::HELP_NOT_CUSTOMIZED, self.class, __custom_object_methods__)
  end

  def to_s
    text = super
    log_once_info(self.class.name.to_s, format(TARVIK::ObjectConstants::TO_S_NOT_HELPFUL, self.class, text))
    text
  end

  # Exception reports save the game state; a class that cannot say what
  # it holds is saved as nil, and the developer is told once how to fix it.
  def serialize
    class_name = self.class.name.to_s
    unless class_name.include?("TARVIK::")
      log_once(class_name.to_sym, TARVIK::Help.serialization_implementation_help(self.class))
    end
    nil
  end

  def inspect
    unless self.class.name.to_s.include?("TARVIK::")
      log_once(TARVIK::Help.serialization_implementation_help(self.class))
    end
    super
  end

  def docs
    klass = self.class
    return klass.docs if Object.const_defined?(:Docs) && klass.is_a?(Object.const_get(:Docs))

    TARVIK::Help.no_documentation(klass.name)
  end

  def let(&block)
    raise TARVIK::Help.let_needs_a_block unless block

    block.call(self)
  end

  def __help_contract_implementation__(contract_methods)
    implemented = contract_methods.select { |name| respond_to?(name) }
    missing = contract_methods - implemented
    { contract_methods: contract_methods, implemented_methods: implemented, not_implemented_methods: missing,
      all_methods_implemented: missing.empty?, exception: nil }
  rescue StandardError => e
    { exception: e }
  end

  def __help_contract_implementation(contract_methods)
    log_once(:help_contract_private_method!, TARVIK::ObjectConstants::HELP_CONTRACT_DEPRECATED)
    __help_contract_implementation__(contract_methods)
  end
end
