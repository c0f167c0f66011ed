module TARVIK
  # Class-level bookkeeping of game entities: the id counter and the
  # classes made for strict entities.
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
    end
  end
end
