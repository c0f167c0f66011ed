module TARVIK
  # The object behind `args.state`: any property can be read or written with
  # no declaration, and reading an unset one on the way through a chain
  # creates it (`args.state.player.x ||= 10` makes `player` an entity named
  # :player). Properties live in one Hash; the first use of a property name
  # defines a reader or writer of that name on this class, so later uses of
  # it, on any entity, are plain method calls.
  class OpenEntity
    include Geometry

    RESERVED_KEYS = [:entity_id, :entity_type, :__thrash_count__, :entity_name, :created_at, :global_created_at]

    AUTOCOMPLETE_HIDDEN_KEYS = [:entity_id, :entity_name, :entity_keys_by_ref, :entity_type, :created_at,
                                :global_created_at, :__thrash_count__]

    ATTRIBUTES_ERROR = "* ERROR: You cannot use the property ~attributes~ for an object under ~args.state~ because it would overwrite ~Object::attributes~. Please pick a different property name."

    HASH_RENAMED_WARNING = "* WARNING:\n" \
                           "Entity#hash has been renamed to Entity#as_hash so as not to clober Object#hash. If you get a weird exception later on, this may end up being why (since now this function returns a fixnum and not a dictionary).\n"

    ARRAY_INDEXERS_NOTE = "* IMPORTANT:\n" \
                          "This dynamic entity contains array indexers. You may want to use attributes instead of the hash function to exclude reserved keys which are not numeric.\n" \
                          "\n"

    LOAD_FAILED = "* ERROR:\n" \
                  "Failed to load entity data from:\n" \
                  "\n" \
                  "#+begin_src\n" \
                  "%<data>s\n" \
                  "#+end_src\n" \
                  "\n" \
                  "The save data looks to be corrupt.\n" \
                  "\n" \
                  "** INNER EXCEPTION:\n" \
                  "%<error>s\n"

    attr_accessor :__touched__, :__contains_array_indexers__

    def self.parse_serialization_data(data)
      Entity.parse_serialization_data(data)
    end

    # A reader shared by every entity. An unset (nil or false) value comes
    # back armed, so that an unknown method called on it next creates the
    # property as an entity (see NilClassFalseClass).
    def self.__define_reader__(name)
      define_method(name) do
        @__touched__ = true
        value = @hash[name]
        if !value && !$disable_nil_coersion
          value.unassign_method_missing
          value.assign_method_missing(@hash, name, @hash[:__thrash_count__] ||= {})
        end
        value
      end
    end

    def self.__define_writer__(name)
      key = name.to_s.chomp("=").to_sym
      define_method(name) do |value|
        @__touched__ = true
        value.unassign_method_missing unless value
        @hash[key] = value
      end
    end

    # Walks the entities reachable through the state's properties; each is
    # visited once, so a state that refers back to itself ends.
    def self.__delete_thrash_counts__(root)
      pending = [root]
      seen = {}
      until pending.empty?
        entity = pending.pop
        next if seen[entity.object_id]

        seen[entity.object_id] = true
        hash = entity.instance_variable_get(:@hash)
        hash.delete(:__thrash_count__)
        hash.each_value do |value|
          if value.is_a?(OpenEntity)
            pending << value
          elsif value.respond_to?(:__delete_thrash_count__!)
            value.__delete_thrash_count__!
          end
        end
      end
      nil
    end

    def initialize(name = nil)
      @hash = { entity_id: Entity.id! }
      @hash[:entity_name] = name if name
      @hash[:entity_keys_by_ref] = {}
      @__touched__ = false
    end

    def method_missing(name, *args, &block)
      return super if block || name == :zmod? || name.to_s.end_with?("!")

      if args.empty?
        OpenEntity.__define_reader__(name)
        return __send__(name)
      end
      if args.length == 1 && name.to_s.include?("=")
        OpenEntity.__define_writer__(name)
        return __send__(name, args[0])
      end
      nil
    end

    # `send` of a property name not used before reaches method_missing with
    # the wrong arguments in this VM; handing it over directly keeps them.
    def send(name, *args, &block)
      return super if respond_to?(name)

      method_missing(name.to_sym, *args, &block)
    end

    # Like a reader, an unset value comes back armed (for the key given).
    def [](key)
      value = @hash[key]
      if !value && !$disable_nil_coersion
        value.unassign_method_missing
        value.assign_method_missing(@hash, key, @hash[:__thrash_count__] ||= {})
      end
      value
    end

    def []=(key, value)
      @__contains_array_indexers__ = true if !@hash[key] && key.is_a?(Integer)
      @hash[key] = value
    end

    def as_hash
      if @__contains_array_indexers__ && !@__array_indexers_noted__
        @__array_indexers_noted__ = true
        log_important(ARRAY_INDEXERS_NOTE)
      end
      @hash
    end

    def attributes
      @hash.reject { |key, _| RESERVED_KEYS.include?(key) }
    end

    def attributes=(value)
      raise ATTRIBUTES_ERROR
    end

    def entity_id
      @hash[:entity_id]
    end

    def merge(*opts)
      @hash.merge(*opts)
    end

    # Identical entities are equal; a number compares with the entity id.
    def ==(other)
      return true if equal?(other)
      return entity_id == other if other.is_a?(Numeric)

      nil
    end

    def hash
      log_once(:hash_renamed_to_as_hash, HASH_RENAMED_WARNING)
      super
    end

    def set!(key, value)
      if key.is_a?(Array)
        key.each { |k| @hash[k.to_sym] = value }
      else
        @hash[key.to_sym] = value
      end
      value
    end

    def clear!
      @hash.clear
      self
    end

    def inspect
      LiteralWriter.inspect_text(self)
    end

    def to_s
      update_entity_keys_by_ref
      LiteralWriter.inspect_text(self)
    end

    # What exception reports and other serialisers take for the entity.
    def serialize
      @hash
    end

    def created_at_elapsed
      Kernel.tick_count - @hash[:created_at]
    end

    def global_created_at_elapsed
      Kernel.global_tick_count - @hash[:global_created_at]
    end

    def old?
      lifetime = @hash[:lifetime]
      return false unless lifetime.is_a?(Numeric)

      created_at_elapsed > lifetime
    end

    # Created on the tick given (or the current one).
    def new?(tick_count_override = nil)
      ((tick_count_override || Kernel.tick_count) - @hash[:created_at]) == 0
    end

    def new_entity(entity_type, init_hash = nil, &block)
      Entity.new_entity(entity_type, init_hash, block)
    end

    def new_entity_strict(entity_type, init_hash = nil, &block)
      Entity.new_entity_strict(entity_type, init_hash, block)
    end

    def with_meta(o, meta)
      ObjectMetadata.with_meta(o, meta)
    end

    def meta(o)
      ObjectMetadata.meta(o)
    end

    def meta!(o)
      ObjectMetadata.meta!(o)
    end

    def __meta__
      ObjectMetadata.__meta__
    end

    # Dotted property paths for the console's completion, breadth first.
    # Values are read from the Hashes directly: following the paths with
    # `send` would arm nil coercion and mark entities touched. An entity or
    # Hash reached twice (shared, or holding its parent) is expanded once.
    def autocomplete_methods
      result = []
      expanded = { object_id => true }
      queue = []
      @hash.each_key { |key| queue << [[key], @hash[key]] unless AUTOCOMPLETE_HIDDEN_KEYS.include?(key) }
      until queue.empty?
        path, value = queue.shift
        result << path.join(".")
        next unless value.respond_to?(:as_hash)

        hash = value.as_hash
        next unless hash.is_a?(Hash) && !expanded[value.object_id]

        expanded[value.object_id] = true
        hash.each_key do |key|
          queue << [path + [key], hash[key]] if key.is_a?(Symbol) && !AUTOCOMPLETE_HIDDEN_KEYS.include?(key)
        end
      end
      result
    end

    def __delete_thrash_count__!
      OpenEntity.__delete_thrash_counts__(self)
    end

    # Saved properties replace the fresh ones (the saved entity id wins);
    # properties that shared one object when saved share the loaded one.
    def load_entity_data!(data)
      @hash[:entity_id] = Entity.id!
      keys = data.keys
      i = 0
      while i < keys.length
        self[keys[i]] = Entity.parse_serialization_data(data[keys[i]])
        i += 1
      end
      shared = data[:entity_keys_by_ref]
      shared.each { |other, main| @hash[other] = @hash[main] } if shared.is_a?(Hash)
      Entity.__advance_id_past__!(@hash[:entity_id])
      self
    rescue StandardError => e
      raise e.class, format(LOAD_FAILED, data: data, error: e)
    end

    # Keys whose values are one object, each after the first mapped to the
    # first. Immediate values (numbers, symbols, nil, true, false) and
    # Strings are left out: sharing them means nothing when loaded.
    def update_entity_keys_by_ref
      table = {}
      @hash[:entity_keys_by_ref] = table
      first_key_by_id = {}
      @hash.each do |key, value|
        next if value.nil? || value.equal?(true) || value.equal?(false) || value.is_a?(Symbol) ||
                value.is_a?(Integer) || value.is_a?(Float) || value.is_a?(String)

        id = value.object_id
        if first_key_by_id.key?(id)
          table[key] = first_key_by_id[id]
        else
          first_key_by_id[id] = key
        end
      end
      table
    end
  end
end
