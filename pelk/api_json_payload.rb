module TARVIK
  class Api
    # Reads the small JSON payloads the development pages post ({"code": ...},
    # {"index": ..., "text": ...}) when the engine's native JSON parser is not
    # in this build. Anything malformed reads as nil.
    module JsonPayload
      ESCAPES = { '"' => '"', "\\" => "\\", "/" => "/", "b" => "\b", "f" => "\f", "n" => "\n", "r" => "\r",
                  "t" => "\t" }

      NUMBER_CHARS = "-+.0123456789eE"

      def self.parse(text)
        reader = Reader.new(text.to_s)
        value = reader.value
        reader.skip_blanks
        reader.at_end? ? value : nil
      rescue ArgumentError
        nil
      end

      class Reader
        def initialize(text)
          @text = text
          @at = 0
        end

        def at_end?
          @at >= @text.length
        end

        def skip_blanks
          @at += 1 while !at_end? && " \t\r\n".include?(@text[@at])
        end

        def expect(char)
          skip_blanks
          raise ArgumentError, "expected #{char}" unless @text[@at] == char

          @at += 1
        end

        def value
          skip_blanks
          case @text[@at]
          when "{" then object
          when "[" then array
          when '"' then string
          else literal
          end
        end

        def object
          expect("{")
          result = {}
          skip_blanks
          return (@at += 1) && result if @text[@at] == "}"

          loop do
            skip_blanks
            key = string
            expect(":")
            result[key] = value
            skip_blanks
            break if @text[@at] == "}"

            expect(",")
          end
          @at += 1
          result
        end

        def array
          expect("[")
          result = []
          skip_blanks
          return (@at += 1) && result if @text[@at] == "]"

          loop do
            result << value
            skip_blanks
            break if @text[@at] == "]"

            expect(",")
          end
          @at += 1
          result
        end

        def string
          expect('"')
          out = ""
          loop do
            raise ArgumentError, "unterminated string" if at_end?

            char = @text[@at]
            @at += 1
            break if char == '"'

            if char == "\\"
              escape = @text[@at]
              @at += 1
              if escape == "u"
                out << [@text[@at, 4].to_i(16)].pack("U")
                @at += 4
              else
                raise ArgumentError, "bad escape" unless ESCAPES.key?(escape)

                out << ESCAPES[escape]
              end
            else
              out << char
            end
          end
          out
        end

        def literal
          rest = @text[@at..-1].to_s
          { "true" => true, "false" => false, "null" => nil }.each do |word, result|
            if rest.start_with?(word)
              @at += word.length
              return result
            end
          end
          length = 0
          length += 1 while length < rest.length && NUMBER_CHARS.include?(rest[length])
          number = rest[0, length]
          raise ArgumentError, "unexpected input" if number.empty? || !"-0123456789".include?(number[0])

          @at += length
          number.include?(".") || number.include?("e") || number.include?("E") ? number.to_f : number.to_i
        end
      end
    end
  end
end
