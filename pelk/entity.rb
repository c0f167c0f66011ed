module TARVIK
  # Class-level bookkeeping of game entities: the id counter, the classes
  # generated for strict entities, and the making of entities from saved data.
  class Entity
    @id = 0
    @strict_entities = {}

    class << self
      attr_reader :strict_entities

      # The next entity id; the first is 1.
      def id!
        @id += 1
      end

      def __reset_id__!
        @id = 0
      end

      # Loaded entities keep their saved ids; ids handed out afterwards must
      # not repeat them.
      def __advance_id_past__!(id)
        @id = id if id.is_a?(Integer) && id > @id
        @id
      end

      def new_entity(entity_type, init_hash = nil, block = nil)
        entity = OpenEntity.new(entity_type)
        hash = entity.as_hash
        hash[:entity_type] = entity_type
        hash[:created_at] = Kernel.tick_count
        hash[:global_created_at] = Kernel.global_tick_count
        init_hash.each { |key, value| hash[key] = value } if init_hash
        block.call(entity) if block
        entity
      end

      # The first strict entity of a type decides its properties: those given
      # and those the block sets on a throwaway open entity.
      def new_entity_strict(entity_type, init_hash = nil, block = nil)
        klass = @strict_entities[entity_type]
        unless klass
          init_hash ||= {}
          template = new_entity(entity_type, init_hash, block)
          klass = Class.new(StrictEntity)
          names = init_hash.keys
          template.as_hash.each_key { |key| names << key unless init_hash.key?(key) }
          names.each { |name| klass.attr_accessor(name) }
          @strict_entities[entity_type] = klass
        end
        klass.new(entity_type, init_hash, block)
      end

      # Saved data back into entities: a Hash with an entity id becomes an
      # entity (a strict one when it says so); Arrays, and the values of other
      # Hashes, are converted element by element (an entity kept in a Hash of
      # entities comes back as one); everything else stays as it is.
      def parse_serialization_data(value)
        if value.is_a?(Hash)
          return parse_hash_values(value) unless value.key?(:entity_id)

          if value[:entity_strict]
            entity = new_entity_strict(value[:entity_name], value)
          else
            entity = OpenEntity.new
          end
          entity.load_entity_data!(value)
        elsif value.is_a?(Array)
          result = []
          i = 0
          while i < value.length
            result << parse_serialization_data(value[i])
            i += 1
          end
          result
        else
          value
        end
      end

      def parse_hash_values(hash)
        result = {}
        keys = hash.keys
        i = 0
        while i < keys.length
          result[keys[i]] = parse_serialization_data(hash[keys[i]])
          i += 1
        end
        result
      end
    end
  end
end
