module TARVIK
  # One entry of an output's legacy `sounds` collection: the path of a sound
  # file. `Outputs#tick` turns whatever the game pushed into these.
  class Sound
    include Serialize

    PARSE_ERROR_TEXT = "* ERROR: I don't know how to parse %s into a %s."

    attr_accessor :path

    def initialize(opts = {})
      @path = opts[:path] if opts.is_a?(Hash) && opts.key?(:path)
    end

    def self.parse(v)
      return nil if v.nil? || v == false
      return new(path: v) if v.is_a?(String)
      return v if v.is_a?(Sound)

      raise format(PARSE_ERROR_TEXT, v, self)
    end
  end
end
