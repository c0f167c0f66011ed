module TARVIK
  # The development web pages and endpoints. Not built yet: its tick answers nothing.
  class Api
    def tick(args)
      nil
    end
  end

  class Runtime
    # A request received by the development HTTP server. The server and the
    # binding that answers requests are not built yet, so an answer is only
    # remembered here (`status`, `response_body`) and the request leaves the
    # runtime's pending list.
    class HTTPRequest
      attr_reader :id, :address, :method, :uri, :headers, :body, :ignore_tick_count, :raw_body, :status, :response_body

      def initialize(runtime, address, method, uri, headers, body, request_pointer)
        @runtime = runtime
        @id = request_pointer.object_id
        @address = address
        @method = method
        @uri = uri
        @headers = headers
        @body = body
        @raw_body = body
        @request_pointer = request_pointer
        @ignore_tick_count = Kernel.tick_count + 1800
      end

      def respond(status, body = "", headers = {})
        @status = status
        @response_body = body
        @runtime.http_request_answered(self)
        nil
      end

      def reject
        respond(400)
      end

      def answered?
        !@status.nil?
      end
    end
  end
end
