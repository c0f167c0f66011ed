module TARVIK
  # The object behind `args.state`: any property can be written and read
  # without a declaration (`state.score = 1`, `state.score`, `state[:score]`).
  # An unset property reads as nil; properties are not yet created on the
  # way through a chain (`state.player.x` needs `state.player` set first),
  # that comes with the nil coercion of the entities work.
  class OpenEntity
    attr_accessor :__touched__

    def initialize(name = nil)
      @hash = { entity_id: Entity.id! }
      @hash[:entity_name] = name if name
      @hash[:entity_keys_by_ref] = {}
      @__touched__ = false
    end

    def as_hash
      @hash
    end

    def entity_id
      @hash[:entity_id]
    end

    def [](key)
      @hash[key]
    end

    def []=(key, value)
      @hash[key] = value
    end

    def set!(key, value)
      @hash[key.to_sym] = value
    end

    def clear!
      @hash.clear
    end

    def merge(*opts)
      @hash.merge(*opts)
    end

    def inspect
      @hash.to_s
    end

    def to_s
      @hash.to_s
    end

    def serialize
      @hash
    end

    def method_missing(name, *args, &block)
      text = name.to_s
      if block.nil? && args.empty? && !text.end_with?("!") && !text.end_with?("?")
        @__touched__ = true
        @hash[name]
      elsif block.nil? && args.length == 1 && text.end_with?("=")
        @__touched__ = true
        @hash[text[0..-2].to_sym] = args[0]
      else
        super
      end
    end
  end
end
