module TARVIK
  # The assertions a game's test receives as its second argument. Each one
  # records that an assertion was made; a failing one raises.
  class Assert
    NOT_TRUTHY = " was not truthy.\n"
    NOT_FALSEY = " was not falsey.\n"
    NOT_NIL = " was supposed to be nil, but wasn't.\n"

    attr_reader :assertion_performed

    def ok!
      @assertion_performed = true
      nil
    end

    def true!(value, message = nil)
      @assertion_performed = true
      raise "#{value}#{NOT_TRUTHY}#{message}" unless value

      nil
    end

    def false!(value, message = nil)
      @assertion_performed = true
      raise "#{value}#{NOT_FALSEY}#{message}" if value

      nil
    end

    def equal!(actual, expected, message = nil)
      @assertion_performed = true
      unless actual == expected
        raise "actual:\n#{actual_text(actual)}\n\ndid not equal\n\nexpected:\n#{expected}\n#{message}"
      end

      nil
    end

    def not_equal!(actual, expected, message = nil)
      @assertion_performed = true
      if actual == expected
        raise "actual:\n#{actual_text(actual)}\n\nequaled\n\nexpected:\n#{expected}\n#{message}"
      end

      nil
    end

    def nil!(value, message = nil)
      @assertion_performed = true
      raise "#{value}#{NOT_NIL}#{message}" unless value.nil?

      nil
    end

    def actual_text(actual)
      actual.nil? ? "(nil)" : actual.to_s.strip
    end
  end
end
