module TARVIK
  class Runtime
    # The Ruby end of one client transfer: the native callbacks keep the
    # state Hash up to date through these methods. Returning false from a
    # header or data callback aborts the transfer (the game sets :cancel).
    class HTTPCallbacks
      attr_accessor :state

      def ready(newstate)
        @state = newstate
        return nil if newstate.nil?

        newstate[:cancel] = false
        newstate[:response_headers] = {}
        newstate[:response_data] = ""
        newstate
      end

      def http_response_header(key, value)
        @state[:response_headers][key] = value
        !@state[:cancel]
      end

      def http_response_data(newdata)
        @state[:response_data] << newdata
        !@state[:cancel]
      end

      def http_done
        @state = nil
      end
    end
  end
end
