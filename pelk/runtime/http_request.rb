module TARVIK
  class Runtime
    # A request received by the development HTTP server, waiting for its one
    # answer. The game sees it in `args.inputs.http_requests`; the development
    # pages answer the ones the game leaves; the runtime rejects it once
    # `ignore_tick_count` is reached.
    class HTTPRequest
      IGNORE_AFTER_TICKS = 60 * 30
      REJECT_STATUS = 400
      REJECT_BODY = "This request was rejected, sorry.\n"
      REJECT_HEADERS = { "Content-Type" => "text/plain; charset=utf-8" }.freeze
      FORM_BOUNDARY_PREFIX = "--------------------------"
      FORM_DISPOSITION_PREFIX = "Content-Disposition"

      attr_reader :id, :address, :method, :uri, :headers, :body, :ignore_tick_count, :raw_body

      # Ids come from a generator of their own: drawing from the game's seeded
      # one would shift every later random number and break replays.
      def self.id_random
        @id_random ||= Random.new(Time.now.to_i ^ (Time.now.usec << 20))
      end

      def self.new_id
        parts = [Time.now.to_i] + Array.new(3) { id_random.rand(100000) + 100000 }
        parts.join("-")
      end

      def initialize(runtime, address, method, uri, headers, body, request_pointer)
        @runtime = runtime
        @id = HTTPRequest.new_id
        @address = address
        @method = method
        @uri = uri
        @headers = headers
        @raw_body = body
        @body = strip_form_lines(body)
        @request_pointer = request_pointer
        @ignore_tick_count = Kernel.tick_count + IGNORE_AFTER_TICKS
      end

      # The boundary and Content-Disposition lines of the engine's own form posts go.
      def strip_form_lines(text)
        lines = text.to_s.split("\n", -1)
        lines.reject { |l| l.start_with?(FORM_BOUNDARY_PREFIX) || l.start_with?(FORM_DISPOSITION_PREFIX) }.join("\n")
      end

      # Answers once; later calls only take the request off the pending list.
      # A bad answer (a header with a line break, say) raises and leaves the
      # request pending, so that it is still rejected in time.
      def respond(httpcode, body = nil, headers = nil)
        pointer = @request_pointer
        @runtime.http_respond(self, pointer, httpcode, body, headers || {})
        @request_pointer = nil
        nil
      end

      def answered?
        @request_pointer.nil?
      end

      def reject
        respond(REJECT_STATUS, REJECT_BODY, REJECT_HEADERS)
      end

      def serialize
        { id: id, uri: uri, address: address, method: method, headers: headers, raw_body: raw_body, body: body }
      end

      def inspect
        serialize.to_s
      end

      def to_s
        header_text = headers.map { |name, value| "*** #{name}\n#{value}" }.join("\n")
        "* HTTPRequest\n** id\n#{id}\n** uri\n#{uri}\n** address\n#{address}\n** method\n#{method}\n" \
          "** headers\n#{header_text}\n** raw_body\n#{raw_body}\n** body\n#{body}\n"
      end
    end
  end
end
