# Chained access to unset state properties: in `args.state.player.x ||= 10`
# the reader of `player` answers nil, and arms that nil with where it came
# from (the entity's Hash and the key). The next unknown method on the armed
# value then creates `player` as an entity and asks it instead, so `.x`
# answers nil (armed in turn for `player`) and `.x = 10` stores into it.
#
# nil and false are single values shared by the whole program, so arming one
# arms every nil (or false) until something disarms it. What an armed value
# was read from is kept in one slot per value here; the method_missing below
# is defined once, so arming costs no method definition (which would flush
# the VM's method cache on every read of an unset property).
module NilClassFalseClass
  THRASH_WARNING_AT = 4
  THRASH_LIMIT = 5
  LOCAL_WARNING_DEBOUNCE = 60

  STATE_THRASH_WARNING = "* WARNING: Method invocation on a nil value detected.\n" \
                         "The method %<m>s with args %<args>s was invoked on %<name>s within args.state, but %<name>s has a\n" \
                         "value of nil (the invocation of %<m>s was suppressed). Consider setting\n" \
                         "a default value for %<name>s to avoid null reference exceptions later on.\"\n" \
                         "\n" \
                         "%<stack>s\n"

  LOCAL_THRASH_WARNING = "* WARNING: Method invocation on a nil value detected.\n" \
                         "The method %<m>s with args %<args>s was invoked at %<place>s, but the local variable has a\n" \
                         "value of nil (the invocation of %<m>s was suppressed). Consider setting\n" \
                         "a default value for the local variable to avoid null reference exceptions later on.\"\n" \
                         "\n" \
                         "%<stack>s\n"

  # Prepared for the coercion limit and for calls with several arguments;
  # disarming is all that happens there, so they are never shown.
  THRASH_LIMIT_ERROR = "* ERROR:\n" \
                       "The method %<m>s was invoked on %<name>s within args.state, but %<name>s has\n" \
                       "a value of nil. The temporary coersion of this nil value, has reached it's\n" \
                       "invocation limit.\n" \
                       "\n" \
                       "Here are the details:\n" \
                       "\n" \
                       "%<hash>s\n" \
                       "\n" \
                       "member: [%<m>s]\n" \
                       "attribute: [%<name>s].\n" \
                       "\n" \
                       "Set a default value for this property.\n" \
                       "\n"

  UNDEFINED_METHOD_ERROR = "* ERROR:\nUndefined method for %<klass>s. Method: %<m>s.\n\n"

  AMBIGUOUS_INDEXOR_ERROR = "* ERROR: Ambiguous indexor invocation.\n" \
                            "I can't initialize ~:%<name>s~ with a default value on your behalf because I don't know if\n" \
                            "the property is meant to represent an ~Array~ or a ~Hash~. Please initialize ~.:%<name>s~\n" \
                            "with a default value.\n" \
                            "\n" \
                            "The indexor function\n" \
                            "  :[]\n" \
                            "with argument(s)\n" \
                            "  %<args>s\n" \
                            "was invoked on an Entity with an uninitialized property named\n" \
                            "  ~.%<name>s~\n" \
                            "** EXAMPLE:\n" \
                            "#+begin_src\n" \
                            "  # example initialization to an ~Array~\n" \
                            "  args.state.[...].%<name>s ||= []\n" \
                            "\n" \
                            "  # example initialization to a ~Hash~\n" \
                            "  args.state.[...].%<name>s ||= {}\n" \
                            "\n" \
                            "  # example initialization to a ~Entity~\n" \
                            "  args.state.[...].%<name>s ||= args.state.new_entity(:%<name>s)\n" \
                            "#+end_src\n"

  # Armed value (nil or false) => [hash, name, thrash table].
  @armed = {}

  class << self
    def arm(value, hash, name, thrash_counter)
      @armed[value] = [hash, name, thrash_counter]
    end

    def disarm_all
      @armed.clear
    end

    # What the value was read from, or nil when it is not armed. Nothing is
    # armed once the game has turned coercion off.
    def armed_context(value)
      return nil if $disable_nil_coersion

      @armed[value]
    end

    def stack_text(stack)
      stack.map { |line| "** #{line}" }.join("\n")
    end

    def place_of(stack)
      first = stack.first.to_s
      cut = first.index(":in")
      cut ? first[0...cut] : first
    end
  end

  def assign_method_missing(hash, name, thrash_counter)
    $nil_class_method_missing_assigned = true
    NilClassFalseClass.arm(self, hash, name, thrash_counter)
    nil
  end

  # Disarms nil and false together: a false left armed would keep turning
  # unknown methods into new properties of whatever state it was read from.
  def unassign_method_missing
    return nil unless $nil_class_method_missing_assigned

    NilClassFalseClass.disarm_all
    $nil_class_method_missing_assigned = false
    nil
  end

  def unassign_method_missing_and_raise(error)
    unassign_method_missing
  end

  # Counts coerced calls per method name in the entity's thrash table and
  # warns once a name reaches the fourth call. An unarmed value (a nil held
  # in a local variable) warns at most once per 60 calls instead.
  def __check_thrash__!(m, args)
    context = NilClassFalseClass.armed_context(self)
    return __check_local_thrash__!(m, args) unless context

    hash, name, table = context
    count = table[m] || 0
    count += 1 unless m == :[] || m == :[]=
    table[m] = count
    if count == THRASH_WARNING_AT
      stack = caller
      text = if hash[name].nil?
               format(STATE_THRASH_WARNING, m: m, args: args, name: name, stack: NilClassFalseClass.stack_text(stack))
             else
               format(LOCAL_THRASH_WARNING, m: m, args: args, place: NilClassFalseClass.place_of(stack),
                                            stack: NilClassFalseClass.stack_text(stack))
             end
      log(text)
    end
    if count > THRASH_LIMIT
      unassign_method_missing_and_raise(format(THRASH_LIMIT_ERROR, m: m, name: name, hash: hash))
    end
    count
  end

  def __check_local_thrash__!(m, args)
    $check_thrash_help_message_debounce ||= 0
    if $check_thrash_help_message_debounce > 0
      $check_thrash_help_message_debounce -= 1
      return nil
    end

    $check_thrash_help_message_debounce = LOCAL_WARNING_DEBOUNCE
    stack = caller
    log(format(LOCAL_THRASH_WARNING, m: m, args: args, place: NilClassFalseClass.place_of(stack),
                                     stack: NilClassFalseClass.stack_text(stack)))
    nil
  end

  def method_missing(m, *args, &block)
    context = NilClassFalseClass.armed_context(self)
    unless context
      return super if $disable_nil_coersion

      return NIL.method_missing(m, *args, &block)
    end

    hash, name, = context
    if args.length >= 2
      unassign_method_missing_and_raise(format(UNDEFINED_METHOD_ERROR, klass: self.class, m: m))
    end
    __check_thrash__!(m, args)
    unassign_method_missing

    return hash[name] = args[0] if m.to_s.delete("=") == name.to_s

    if m == :[] && hash[name].nil? && !args[0].is_a?(Symbol)
      unassign_method_missing
      puts format(AMBIGUOUS_INDEXOR_ERROR, name: name, args: args.join(", "))
      return super
    end

    hash[name] = TARVIK::OpenEntity.new(name) if hash[name].nil?
    target = hash[name]
    # `send` of a method the target lacks reaches its method_missing with
    # the wrong arguments in this VM; a direct call does not.
    target.respond_to?(m) ? target.__send__(m, *args) : target.method_missing(m, *args)
  end

  def feels_like_an_array?(name, args)
    (name == :at && args.length == 1) || ARRAY_WHITELIST.include?(name)
  end

  def feels_like_a_hash?(name, args)
    return true if name == :fetch && args.length == 1

    nil
  end
end

class NilClass
  include NilClassFalseClass
end

class FalseClass
  include NilClassFalseClass
end
